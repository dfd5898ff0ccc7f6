# Input scripts end to end. Included by e2e.cmake, it defines the tests; run
# with cmake -P (as they do), it runs one: BINARY, DATA, SCRIPTS and CHECK
# ("Replay" or "BadLine").
#  - Replay: the same seed, delta and script give the same summary twice; a
#    recording of the first run, replayed, gives that summary again.
#  - BadLine: a bad script line exits with status 2 and names the line.
#  - Pause: the HUD's pause button and the back key, pressed by a script,
#    leave the game paused with only the pause panel showing.
#  - Exits: retry at game over, the menu from the pause panel, play from the
#    menu, pause and resume: the run ends in a game, playing, HUD showing.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  foreach(check Replay BadLine Pause Exits)
    add_test(NAME e2e.InputScript${check}
      COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:holdout> -DCHECK=${check}
              -DSCRIPTS=${CMAKE_CURRENT_LIST_DIR}/scripts -DDATA=${CMAKE_CURRENT_BINARY_DIR}/e2e-data/script-${check}
              -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(e2e.InputScript${check} PROPERTIES TIMEOUT 600)
  endforeach()
  return()
endif()

file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA})
# Runs the game headless; the summary without its wall-clock and memory
# figures goes to `out_var`.
function(run out_var)
  execute_process(COMMAND ${BINARY} --headless --scene 2 --seed 9 --seconds 9 --data-dir ${DATA}/store ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the game exited with status ${status}\n${err}")
  endif()
  string(STRIP "${out}" out)
  string(REGEX REPLACE ".*\n" "" summary "${out}")
  foreach(member usPerFrame maxFrameUs residentMB peakResidentMB)
    string(JSON summary REMOVE "${summary}" ${member})
  endforeach()
  set(${out_var} "${summary}" PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "Replay")
  run(first --input-script ${SCRIPTS}/aim-and-fire.txt --record-input ${DATA}/recorded.txt)
  file(REMOVE_RECURSE ${DATA}/store)
  run(second --input-script ${SCRIPTS}/aim-and-fire.txt)
  file(REMOVE_RECURSE ${DATA}/store)
  run(replayed --input-script ${DATA}/recorded.txt)
  message(STATUS "summary: ${first}")
  if(NOT first STREQUAL second)
    message(FATAL_ERROR "the same script gave two summaries:\n${first}\n${second}")
  endif()
  if(NOT first STREQUAL replayed)
    message(FATAL_ERROR "the recording replayed differently:\n${first}\n${replayed}")
  endif()
  file(READ ${DATA}/recorded.txt recorded)
  if(NOT recorded MATCHES "keydown Space")
    message(FATAL_ERROR "the recording lacks the fire key:\n${recorded}")
  endif()
elseif(CHECK STREQUAL "Pause")
  run(summary --input-script ${SCRIPTS}/pause-and-resume.txt)
  message(STATUS "summary: ${summary}")
  string(JSON paused GET "${summary}" paused)
  string(JSON count LENGTH "${summary}" panels)
  string(JSON panel GET "${summary}" panels 0)
  if(NOT paused OR NOT count EQUAL 1 OR NOT panel STREQUAL "Pause")
    message(FATAL_ERROR "expected the game paused with the pause panel alone: ${summary}")
  endif()
elseif(CHECK STREQUAL "Exits")
  run(summary --seed 3 --seconds 56 --input-script ${SCRIPTS}/retry-menu-play.txt)
  message(STATUS "summary: ${summary}")
  string(JSON scene GET "${summary}" scene)
  string(JSON paused GET "${summary}" paused)
  string(JSON panel GET "${summary}" panels 0)
  string(JSON alive GET "${summary}" playerAlive)
  if(NOT scene EQUAL 2 OR paused OR NOT alive OR NOT panel STREQUAL "HUD")
    message(FATAL_ERROR "expected a new game playing with its HUD: ${summary}")
  endif()
elseif(CHECK STREQUAL "BadLine")
  execute_process(COMMAND ${BINARY} --headless --scene 2 --seconds 1 --data-dir ${DATA}/store
                          --input-script ${SCRIPTS}/bad-line.txt
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 2)
    message(FATAL_ERROR "exit status ${status}, expected 2\n${err}")
  endif()
  if(NOT err MATCHES "bad-line.txt: line 3: tap takes X Y")
    message(FATAL_ERROR "the error does not name line 3:\n${err}")
  endif()
endif()
