# The windowed game under a virtual X display: autoplay for 16 s, take a
# screenshot at 15 s, then check the picture is a rendered scene and that
# the autoplayer killed something.
#
# Included by e2e.cmake, it defines the checker and the test. Run with
# cmake -P (as the test does), it is the test: it needs BINARY, CHECKER,
# PNG and DATA.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  add_executable(screenshot_check ${CMAKE_CURRENT_LIST_DIR}/ScreenshotCheck.cpp)
  # tools/contact_sheet.sh: the docs' sheet of screens at several shapes.
  add_executable(contact_sheet ${CMAKE_CURRENT_LIST_DIR}/ContactSheet.cpp)
  add_executable(service_shots ${CMAKE_CURRENT_LIST_DIR}/ServiceShots.cpp)
  target_link_libraries(service_shots PRIVATE holdout_sdk)
  add_test(NAME e2e.WindowedAutoplayScreenshot
    COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:holdout> -DCHECKER=$<TARGET_FILE:screenshot_check>
            -DPNG=${CMAKE_CURRENT_BINARY_DIR}/autoplay.png -DDATA=${CMAKE_CURRENT_BINARY_DIR}/e2e-data/screenshot
            -P ${CMAKE_CURRENT_LIST_FILE})
  # The GL driver keeps allocations it never frees (see tests/CMakeLists.txt).
  set_tests_properties(e2e.WindowedAutoplayScreenshot PROPERTIES TIMEOUT 600 ENVIRONMENT "${HOLDOUT_WINDOWED_GAME_LSAN}")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/WindowedSupport.cmake)
file(REMOVE ${PNG})
file(REMOVE_RECURSE ${DATA})
run_game(summary autoplay --scene 2 --autoplay --seed 5 --screenshot ${PNG} --at 15 --seconds 16 --data-dir ${DATA})
string(JSON kills ERROR_VARIABLE json_error GET "${summary}" kills)
if(json_error)
  message(FATAL_ERROR "no 'kills' in the summary line: ${summary}")
endif()
if(NOT kills GREATER 0)
  message(FATAL_ERROR "the autoplayer killed nothing in 16 s: ${summary}")
endif()
check_picture(${PNG} battlefield)
