# The real binary's --dump-layout and --size, headless and in a window on a
# virtual display:
#  - the first scene is laid out for the screen it shows on, whichever scene
#    comes first ("Screen size -> X: 2560 Y: 1080" with the game scene first);
#  - the dump lists the screen's elements in the window's pixels: the named
#    control is there and takes taps, and every button, slider and label
#    lies inside the window (for a window taller than wide, inside the
#    centred 4:3 band the game shows in).
# Included by e2e.cmake, it defines the tests; run with cmake -P (as they do),
# it runs one: BINARY, DATA, SIZE (WxH), ARGS, WINDOW (ON: under xvfb-run),
# LOG (a line the log must hold), CONTROL (the element name that must take taps).
if(NOT CMAKE_SCRIPT_MODE_FILE)
  function(holdout_layout_e2e name)
    cmake_parse_arguments(L "WINDOW" "SIZE;LOG;CONTROL" "ARGS" ${ARGN})
    add_test(NAME e2e.${name}
      COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:holdout> -DDATA=${CMAKE_CURRENT_BINARY_DIR}/e2e-data/${name}
              -DSIZE=${L_SIZE} "-DARGS=${L_ARGS}" -DWINDOW=${L_WINDOW} "-DLOG=${L_LOG}" -DCONTROL=${L_CONTROL}
              -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "${HOLDOUT_WINDOWED_GAME_LSAN}")
  endfunction()
  holdout_layout_e2e(LayoutDumpGameFirstHeadless SIZE 2560x1080 ARGS --headless --scene 2 --seconds 1
    LOG "Screen size -> X: 2560 Y: 1080" CONTROL FireButton)
  holdout_layout_e2e(LayoutDumpGameFirstInAWindow WINDOW SIZE 2560x1080 ARGS --scene 2 --seconds 1
    LOG "Screen size -> X: 2560 Y: 1080" CONTROL FireButton)
  holdout_layout_e2e(LayoutDumpMenuAt4By3 SIZE 640x480 ARGS --headless --scene 1 --accept-consent --seconds 2
    --input-script ${CMAKE_CURRENT_LIST_DIR}/scripts/rate-not-now-4by3.txt CONTROL Play)
  holdout_layout_e2e(LayoutDumpHudInATallWindow WINDOW SIZE 720x1280 ARGS --scene 2 --seconds 1 CONTROL PauseButton)
  return()
endif()

file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA})
set(dump ${DATA}/layout.json)
set(command ${BINARY} ${ARGS} --size ${SIZE} --data-dir ${DATA} --dump-layout ${dump})
if(WINDOW)
  find_program(XVFB_RUN_FOUND xvfb-run REQUIRED)
  set(command ${CMAKE_CURRENT_LIST_DIR}/xvfb.sh -s "-screen 0 2560x1600x24" ${command})
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the game exited with status ${status}\n${err}")
endif()
if(LOG)
  string(FIND "${err}" "${LOG}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "log lacks '${LOG}'\n${err}")
  endif()
endif()

string(REGEX MATCH "^([0-9]+)x([0-9]+)$" size_ok "${SIZE}")
set(width ${CMAKE_MATCH_1})
set(height ${CMAKE_MATCH_2})
# The game's screen in the window: all of it, or a centred 4:3 band across a narrow one.
set(top 0)
set(bottom ${height})
math(EXPR w3 "${width} * 3")
math(EXPR h4 "${height} * 4")
if(w3 LESS h4)
  math(EXPR band "${width} * 3 / 4")
  math(EXPR top "(${height} - ${band}) / 2")
  math(EXPR bottom "${top} + ${band}")
endif()

math(EXPR top_min "${top} - 2")
math(EXPR right_max "${width} + 2")
math(EXPR bottom_max "${bottom} + 2")

file(READ ${dump} json)
string(JSON count LENGTH "${json}")
if(count EQUAL 0)
  message(FATAL_ERROR "the layout dump is empty")
endif()
set(found FALSE)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON kind GET "${json}" ${i} kind)
  string(JSON name GET "${json}" ${i} name)
  string(JSON interactive GET "${json}" ${i} interactive)
  if(name STREQUAL CONTROL AND interactive)
    set(found TRUE)
  endif()
  if(kind STREQUAL "image")
    continue()
  endif()
  # Whole pixels (the fractions cut off), two of slack for rounding.
  foreach(k 0 1 2 3)
    string(JSON r${k} GET "${json}" ${i} rect ${k})
    string(REGEX REPLACE "\\..*$" "" r${k} "${r${k}}")
  endforeach()
  math(EXPR right "${r0} + ${r2}")
  math(EXPR lower "${r1} + ${r3}")
  if(r0 LESS -2 OR r1 LESS top_min OR right GREATER right_max OR lower GREATER bottom_max)
    message(FATAL_ERROR "element ${i} (${name}) lies outside the game's screen (x 0..${width}, y ${top}..${bottom}): "
                        "[${r0} ${r1} ${r2} ${r3}]")
  endif()
endforeach()
if(NOT found)
  message(FATAL_ERROR "no '${CONTROL}' taking taps in the dump")
endif()
message(STATUS "${count} elements, '${CONTROL}' takes taps")
