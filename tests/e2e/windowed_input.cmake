# The desktop controls in a real window under a virtual X display.
#  - MouseLook: the app suite's window test, where SDL mouse motion reported
#    at 60 and at 30 frames a second turns the view by the same angle, and
#    losing focus frees the captured pointer (a missing display fails them
#    here instead of skipping them).
#  - FireAndPause: the game binary with a script that taps the HUD's fire
#    button and presses Escape; its summary shows a shot fired and the
#    pause panel alone.
#  - Panels: screenshots of the pause and game-over panels, taken as
#    docs/art.md says, and the HUD, hint, hit-score, pause and game-over pictures in docs/,
#    each checked to be a drawn picture, not a blank frame.
# Included by e2e.cmake, it defines the tests; run with cmake -P (as they
# do), it runs one: CHECK, XVFB_ARGS and BINARY (and SCRIPTS, DATA for FireAndPause).
if(NOT CMAKE_SCRIPT_MODE_FILE)
  add_test(NAME e2e.WindowedMouseLookSameAtAnyFrameRate
    COMMAND ${CMAKE_COMMAND} -DCHECK=MouseLook -DBINARY=$<TARGET_FILE:test_app> -P ${CMAKE_CURRENT_LIST_FILE})
  add_test(NAME e2e.WindowSizeChangesLayTheScreenOutAnew
    COMMAND ${CMAKE_COMMAND} -DCHECK=WindowSize -DBINARY=$<TARGET_FILE:test_app> -P ${CMAKE_CURRENT_LIST_FILE})
  add_test(NAME e2e.WindowedFireButtonAndPause
    COMMAND ${CMAKE_COMMAND} -DCHECK=FireAndPause -DBINARY=$<TARGET_FILE:holdout>
            -DSCRIPTS=${CMAKE_CURRENT_LIST_DIR}/scripts -DDATA=${CMAKE_CURRENT_BINARY_DIR}/e2e-data/windowed-fire
            -P ${CMAKE_CURRENT_LIST_FILE})
  add_test(NAME e2e.WindowedPanelScreenshots
    COMMAND ${CMAKE_COMMAND} -DCHECK=Panels -DBINARY=$<TARGET_FILE:holdout> -DCHECKER=$<TARGET_FILE:screenshot_check>
            -DSCRIPTS=${CMAKE_CURRENT_LIST_DIR}/scripts -DDOCS=${PROJECT_SOURCE_DIR}/docs
            -DDATA=${CMAKE_CURRENT_BINARY_DIR}/e2e-data/windowed-panels -P ${CMAKE_CURRENT_LIST_FILE})
  # The GL driver keeps allocations it never frees (see tests/CMakeLists.txt).
  set_tests_properties(e2e.WindowedMouseLookSameAtAnyFrameRate e2e.WindowSizeChangesLayTheScreenOutAnew
    e2e.WindowedFireButtonAndPause e2e.WindowedPanelScreenshots
    PROPERTIES TIMEOUT 600 ENVIRONMENT "LSAN_OPTIONS=detect_leaks=0")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/WindowedSupport.cmake)
if(CHECK STREQUAL "MouseLook")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env HOLDOUT_REQUIRE_DISPLAY=1
            ${XVFB_RUN} -a -s "-screen 0 1280x720x24" ${BINARY} --gtest_filter=MouseLookWindow.*
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
  string(REGEX MATCH "sweep of [^\n]*" sweep "${out}")
  message(STATUS "${sweep}")
  if(NOT status EQUAL 0 OR NOT out MATCHES "\\[  PASSED  \\] 2 tests")
    message(FATAL_ERROR "the mouse-look window test failed (status ${status}):\n${out}\n${err}")
  endif()
elseif(CHECK STREQUAL "WindowSize")
  # A screen larger than the window, and no window manager: the backend itself
  # carries fullscreen out and back.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env HOLDOUT_REQUIRE_DISPLAY=1
            ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${BINARY} --gtest_filter=WindowSize.*
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
  if(NOT status EQUAL 0 OR NOT out MATCHES "\\[  PASSED  \\] 2 tests")
    message(FATAL_ERROR "the window size test failed (status ${status}):\n${out}\n${err}")
  endif()
elseif(CHECK STREQUAL "Panels")
  file(REMOVE_RECURSE ${DATA})
  # Each panel's run, as docs/art.md takes its picture (the run stops just after it).
  set(pause_args --seed 7 --input-script ${SCRIPTS}/pause-and-resume.txt --at 3.5 --seconds 3.6)
  set(gameover_args --seed 3 --ad-fill 0 --at 32 --seconds 32.1)
  foreach(panel pause gameover)
    set(png ${DATA}/${panel}.png)
    run_game(summary ${panel} --scene 2 --data-dir ${DATA}/${panel} --screenshot ${png} ${${panel}_args})
    set(want Pause)
    if(panel STREQUAL "gameover")
      set(want GameOver)
    endif()
    string(JSON count ERROR_VARIABLE json_error LENGTH "${summary}" panels)
    string(JSON shown ERROR_VARIABLE json_error GET "${summary}" panels 0)
    if(json_error OR NOT count EQUAL 1 OR NOT shown STREQUAL want)
      message(FATAL_ERROR "the ${panel} screenshot was taken without the ${want} panel alone: ${summary}")
    endif()
    check_picture(${png} ${panel})
  endforeach()
  foreach(picture hud hint hitscore pause gameover)
    if(NOT EXISTS ${DOCS}/${picture}.png)
      message(FATAL_ERROR "docs/${picture}.png is missing")
    endif()
    check_picture(${DOCS}/${picture}.png ${picture})
  endforeach()
elseif(CHECK STREQUAL "FireAndPause")
  file(REMOVE_RECURSE ${DATA})
  run_game(summary "fire and pause" --scene 2 --seed 4 --seconds 7 --data-dir ${DATA}
           --input-script ${SCRIPTS}/fire-button-then-pause.txt)
  string(JSON shots ERROR_VARIABLE json_error GET "${summary}" shots)
  if(json_error)
    message(FATAL_ERROR "no summary line: ${summary}")
  endif()
  string(JSON count LENGTH "${summary}" panels)
  string(JSON panel GET "${summary}" panels 0)
  if(NOT shots EQUAL 1 OR NOT count EQUAL 1 OR NOT panel STREQUAL "Pause")
    message(FATAL_ERROR "expected one shot from the fire button and the pause panel alone: ${summary}")
  endif()
endif()
