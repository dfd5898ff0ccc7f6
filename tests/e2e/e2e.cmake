# End-to-end runs of the real binary: each runs a headless game and checks
# its JSON summary (the last line of standard output).
# UNSET names environment variables the run goes without, SET holds
# NAME=VALUE pairs it gets; TIMEOUT (seconds) ends a run that would go on.
function(holdout_e2e name)
  cmake_parse_arguments(E "" "TIMEOUT" "ARGS;EXPECT;UNSET;SET" ${ARGN})
  set(environment ${CMAKE_COMMAND} -E env)
  foreach(variable IN LISTS E_UNSET)
    list(APPEND environment --unset=${variable})
  endforeach()
  list(APPEND environment ${E_SET})
  if(NOT E_TIMEOUT)
    set(E_TIMEOUT 500)
  endif()
  add_test(NAME e2e.${name}
    COMMAND ${environment} ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:holdout> "-DARGS=${E_ARGS}" "-DEXPECT=${E_EXPECT}"
            -DRUN_TIMEOUT=${E_TIMEOUT} -DDATA=${CMAKE_CURRENT_BINARY_DIR}/e2e-data/${name}
            -P ${CMAKE_CURRENT_LIST_DIR}/RunAndCheck.cmake)
  set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 600)
endfunction()

holdout_e2e(StartsInLoadingAndReachesMenu
  ARGS --headless --seconds 1
  EXPECT "scene == 1" "log: [Singleton] Using instance already created: Manager" "log: loading scene 1")
holdout_e2e(WavesSpawnWithoutAPlayerShooting
  ARGS --headless --scene 2 --seconds 40 --seed 7
  EXPECT "wave >= 1" "zombiesAlive >= 5")
holdout_e2e(ZombiesReachThePlayer
  ARGS --headless --scene 2 --seconds 120 --seed 3
  EXPECT "playerAlive == false" "bestScore == 0")
# The summary carries the player's view (degrees) and the saved best.
holdout_e2e(SummaryCarriesTheViewAndTheBest
  ARGS --headless --scene 2 --seconds 2
  EXPECT "yaw >= -180" "yaw <= 180" "pitch >= -90" "pitch <= 90" "bestScore == 0")
holdout_e2e(AutoplayKillsZombies
  ARGS --headless --scene 2 --autoplay --seconds 300 --seed 11
  EXPECT "kills >= 10" "score > 0")
holdout_e2e(ContinueStartsAtTheGivenWave
  ARGS --headless --wave 5 --seconds 5
  EXPECT "scene == 2" "wave == 5")
holdout_e2e(BadOptionExitsWithStatusTwo
  ARGS --headless --frames banana
  EXPECT "exit == 2")
holdout_e2e(AdFillOutsideZeroToOneExitsWithStatusTwo
  ARGS --headless --ad-fill 1.5
  EXPECT "exit == 2")
holdout_e2e(InputScriptThatIsNoRegularFileExitsWithStatusTwo
  ARGS --headless --seconds 1 --input-script ${CMAKE_CURRENT_LIST_DIR}/scripts
  EXPECT "exit == 2" "log: scripts: not a regular file")
# Nothing of the services touches the data folder before the player agrees
# (the menu waits on its consent panel); then the leaderboard's file is made.
holdout_e2e(NothingOfTheServicesIsKeptBeforeConsent
  ARGS --headless --seconds 3 --services-url http://127.0.0.1:9
  EXPECT "scene == 1" "file: settings.db" "no file: services.db" "no file: analytics.jsonl")
holdout_e2e(TheServicesKeepTheirFileOnceConsentIsGiven
  ARGS --headless --seconds 3 --accept-consent
  EXPECT "scene == 1" "file: services.db")
holdout_e2e(NoDisplaySaysHowToPlayHeadless
  ARGS --seconds 1
  UNSET DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
  EXPECT "exit == 2" "log: no display found" "log: --headless")
# A display that is named but not there: SDL would fall back to an off-screen
# driver and play to nobody. No --seconds: the run must end by itself. SDL's
# video starts to find that out, so leaks are checked as for a window.
holdout_e2e(UnreachableDisplaySaysHowToPlayHeadless
  UNSET WAYLAND_DISPLAY SDL_VIDEODRIVER
  SET DISPLAY=:123 ${HOLDOUT_WINDOW_LSAN}
  TIMEOUT 30
  EXPECT "exit == 2" "log: no display found (DISPLAY=:123 cannot be reached)" "log: --headless")
include(${CMAKE_CURRENT_LIST_DIR}/screenshot.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/replay.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/service_shots.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/windowed_input.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/menu_shots.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/layout_dump.cmake)
