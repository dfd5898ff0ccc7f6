# The services' overlays in the real window under a virtual X display: the
# leaderboard and an interstitial over the game scene, each checked to be a
# drawn picture. Included by e2e.cmake (which defines the test); run with
# cmake -P (as the test does), it needs SHOTS, CHECKER and DIR.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  add_test(NAME e2e.ServiceOverlaysScreenshots
    COMMAND ${CMAKE_COMMAND} -DSHOTS=$<TARGET_FILE:service_shots> -DCHECKER=$<TARGET_FILE:screenshot_check>
            -DDIR=${CMAKE_CURRENT_BINARY_DIR}/e2e-data/service-shots -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(e2e.ServiceOverlaysScreenshots PROPERTIES TIMEOUT 300 ENVIRONMENT "${HOLDOUT_WINDOWED_GAME_LSAN}")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/WindowedSupport.cmake)
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
foreach(overlay leaderboard interstitial)
  set(png ${DIR}/${overlay}.png)
  execute_process(COMMAND ${XVFB_RUN} -s "-screen 0 1280x720x24" ${SHOTS} ${overlay} ${png} 2.6
                  RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 200)
  if(NOT status EQUAL 0 OR NOT EXISTS ${png})
    message(FATAL_ERROR "no ${overlay} screenshot (status ${status})\n${err}")
  endif()
  check_picture(${png} ${overlay})
endforeach()
