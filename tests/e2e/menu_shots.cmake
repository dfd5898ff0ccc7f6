# The menu's screens in the real window under a virtual X display, each
# checked to be a drawn picture: the consent panel (a fresh data folder), the
# main menu with the cross-promotion card (consent given, a later visit), the
# rate prompt (the first visit after consent) and the exit panel (the back key
# by script). Included by e2e.cmake (which defines the test); run with cmake -P
# (as the test does), it needs BINARY, CHECKER and DIR. The pictures in docs/
# are these, copied by hand.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  add_test(NAME e2e.MenuScreenshots
    COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:holdout> -DCHECKER=$<TARGET_FILE:screenshot_check>
            -DDIR=${CMAKE_CURRENT_BINARY_DIR}/e2e-data/menu-shots -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(e2e.MenuScreenshots PROPERTIES TIMEOUT 300 ENVIRONMENT "${HOLDOUT_WINDOWED_GAME_LSAN}")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/WindowedSupport.cmake)
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
file(WRITE ${DIR}/back.txt "1.00 key Escape    # the back key on the main panel\n")

# A data folder as a player left it: `consent` stores the answer, `visits` menu visits made.
function(prepare data consent visits)
  set(args --headless --scene 1 --frames 2 --data-dir ${data})
  if(consent)
    list(APPEND args --accept-consent)
  endif()
  foreach(i RANGE 1 ${visits})
    if(visits GREATER 0)
      execute_process(COMMAND ${BINARY} ${args} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    endif()
  endforeach()
endfunction()

foreach(shot consent menu rate exit)
  set(data ${DIR}/${shot}-data)
  set(extra "")
  if(shot STREQUAL "menu" OR shot STREQUAL "exit")
    prepare(${data} ON 1)
  endif()
  if(shot STREQUAL "rate")
    set(extra --accept-consent)
  endif()
  if(shot STREQUAL "exit")
    set(extra --input-script ${DIR}/back.txt)
  endif()
  set(png ${DIR}/menu-${shot}.png)
  run_game(summary ${shot} --scene 1 --data-dir ${data} ${extra} --screenshot ${png} --at 2.5 --seconds 3)
  check_picture(${png} ${shot})
  # Each picture shows the panel it is named for.
  set(expect_consent Consent)
  set(expect_menu Menu)
  set(expect_rate Rate)
  set(expect_exit Exit)
  if(NOT summary MATCHES "\"${expect_${shot}}\"")
    message(FATAL_ERROR "the ${shot} run does not show its panel: ${summary}")
  endif()
  if(shot STREQUAL "menu" AND summary MATCHES "\"(Rate|Consent)\"")
    message(FATAL_ERROR "the menu screenshot has a prompt over it: ${summary}")
  endif()
endforeach()
