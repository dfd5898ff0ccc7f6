# The desktop controls in a real window under a virtual X display.
#  - MouseLook: the app suite's window test, where SDL mouse motion reported
#    at 60 and at 30 frames a second turns the view by the same angle, and
#    losing focus frees the captured pointer (a missing display fails them
#    here instead of skipping them).
#  - FireAndPause: the game binary with a script that taps the HUD's fire
#    button and presses Escape; its summary shows a shot fired and the
#    pause panel alone.
#  - FramesAndDt: --frames ends a windowed run after that many frames, and
#    --dt makes each of them advance the game by that much.
#  - Panels: the HUD, hint, pause, game-over and hit-score pictures of docs/,
#    taken from this build as docs/art.md says, each checked for what it shows
#    (regions of known colours, the panels dimming the plain game).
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
  add_test(NAME e2e.WindowedRunOfFramesAtAFixedDelta
    COMMAND ${CMAKE_COMMAND} -DCHECK=FramesAndDt -DBINARY=$<TARGET_FILE:holdout>
            -DDATA=${CMAKE_CURRENT_BINARY_DIR}/e2e-data/windowed-frames -P ${CMAKE_CURRENT_LIST_FILE})
  add_test(NAME e2e.WindowedPanelScreenshots
    COMMAND ${CMAKE_COMMAND} -DCHECK=Panels -DBINARY=$<TARGET_FILE:holdout> -DCHECKER=$<TARGET_FILE:screenshot_check>
            -DSCRIPTS=${CMAKE_CURRENT_LIST_DIR}/scripts -DSANITIZED=${HOLDOUT_SANITIZE}
            -DDATA=${CMAKE_CURRENT_BINARY_DIR}/e2e-data/windowed-panels -P ${CMAKE_CURRENT_LIST_FILE})
  # The window suites check leaks with the GL driver's own suppressed; the
  # game's windowed runs do not (see tests/CMakeLists.txt).
  set_tests_properties(e2e.WindowedMouseLookSameAtAnyFrameRate e2e.WindowSizeChangesLayTheScreenOutAnew
    PROPERTIES TIMEOUT 600 ENVIRONMENT "${HOLDOUT_WINDOW_LSAN}")
  set_tests_properties(e2e.WindowedFireButtonAndPause e2e.WindowedPanelScreenshots e2e.WindowedRunOfFramesAtAFixedDelta
    PROPERTIES TIMEOUT 600 ENVIRONMENT "${HOLDOUT_WINDOWED_GAME_LSAN}")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/WindowedSupport.cmake)
if(CHECK STREQUAL "MouseLook")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env HOLDOUT_REQUIRE_DISPLAY=1
            ${XVFB_RUN} -s "-screen 0 1280x720x24" ${BINARY} --gtest_filter=MouseLookWindow.*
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
            ${XVFB_RUN} -s "-screen 0 1280x1024x24" ${BINARY} --gtest_filter=WindowSize.*
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
  if(NOT status EQUAL 0 OR NOT out MATCHES "\\[  PASSED  \\] 2 tests")
    message(FATAL_ERROR "the window size test failed (status ${status}):\n${out}\n${err}")
  endif()
elseif(CHECK STREQUAL "Panels")
  file(REMOVE_RECURSE ${DATA})
  # Each picture's run, as docs/art.md takes it (the run stops just after it),
  # with the panels its summary must show. The hint shows on a data folder's
  # first game only; each run has a fresh one.
  set(hud_args --seed 7 --at 25.5 --seconds 25.6)
  set(hud_panels HUD)
  set(hint_args --seed 7 --at 2 --seconds 2.1)
  set(hint_panels HUD)
  set(pause_args --seed 7 --input-script ${SCRIPTS}/pause-and-resume.txt --at 3.5 --seconds 3.6)
  set(pause_panels Pause)
  set(gameover_args --seed 3 --ad-fill 0 --at 32 --seconds 32.1)
  set(gameover_panels GameOver)
  # What each shows, as regions of the 1280x720 frame (fractions, origin
  # top-left) and their colours: cream text, the fire button's blood red, the
  # resume button's ember, the title's red, the hit scores' gold. The HUD's
  # picture is the plain game the panels' dimming is measured against.
  set(cream --colour 255 237 204 40)
  set(fire --region fire-button 0.867 0.771 0.949 0.903 --colour 191 53 33 30)
  set(hint_bar --region hint-bar 0.273 0.771 0.727 0.903 ${cream})
  set(sky --region sky 0 0.15 0.3 0.35 --darker-than ${DATA}/hud.png 0.6)
  set(hud_look ${fire} --min-share 0.5 --region pause-icon 0.9375 0.028 0.98 0.108 ${cream} --min-share 0.04
      --region wave-text 0.023 0.035 0.141 0.097 ${cream} --min-share 0.06 ${hint_bar} --max-share 0.01)
  set(hint_look ${fire} --min-share 0.5 ${hint_bar} --min-share 0.03)
  set(pause_look ${sky} ${fire} --max-share 0.02 --region resume 0.375 0.382 0.625 0.465 --colour 247 133 51 30
      --min-share 0.6 --region paused-title 0.395 0.257 0.605 0.326 ${cream} --min-share 0.2)
  set(gameover_look ${sky} ${fire} --max-share 0.02 --region title 0.25 0.09 0.75 0.21 --colour 224 46 26 35
      --min-share 0.25 --region buttons 0.281 0.722 0.719 0.806 ${cream} --min-share 0.03)
  foreach(picture hud hint pause gameover)
    set(png ${DATA}/${picture}.png)
    run_game(summary ${picture} --scene 2 --data-dir ${DATA}/${picture} --screenshot ${png} ${${picture}_args})
    string(JSON count ERROR_VARIABLE json_error LENGTH "${summary}" panels)
    string(JSON shown ERROR_VARIABLE json_error GET "${summary}" panels 0)
    if(json_error OR NOT count EQUAL 1 OR NOT shown STREQUAL "${${picture}_panels}")
      message(FATAL_ERROR "the ${picture} screenshot was taken without the ${${picture}_panels} panel alone: ${summary}")
    endif()
    check_picture(${png} ${picture} ${${picture}_look})
  endforeach()
  # A hit's score in gold over the bullet camera's view. Frame times follow the
  # wall clock, so the moment differs a little from run to run: a few nearby
  # moments are tried, and one must show the score. A sanitizer build's frames
  # are too slow for the shot to land near them, so it checks the panels alone.
  if(SANITIZED)
    return()
  endif()
  set(gold --region scores 0 0 1 0.7 --colour 255 219 92 25)
  check_picture(${DATA}/hud.png "plain game" ${gold} --max-share 0.0001)
  # Each moment with the run's end a tenth of a second after it.
  foreach(moment 6:6.1 5.8:5.9 6.2:6.3 5.6:5.7 6.4:6.5 5.4:5.5 6.6:6.7)
    string(REPLACE ":" ";" moment ${moment})
    list(GET moment 0 at)
    list(GET moment 1 end)
    set(png ${DATA}/hitscore-${at}.png)
    run_game(summary hitscore --scene 2 --autoplay --crowd 20 --seed 7 --data-dir ${DATA}/hitscore-${at}
             --screenshot ${png} --at ${at} --seconds ${end})
    execute_process(COMMAND ${CHECKER} ${png} ${gold} --min-share 0.0004 RESULT_VARIABLE check OUTPUT_VARIABLE stats)
    string(STRIP "${stats}" stats)
    message(STATUS "hitscore at ${at} s: ${stats}")
    if(check EQUAL 0)
      set(scored TRUE)
      break()
    endif()
  endforeach()
  if(NOT scored)
    message(FATAL_ERROR "no hit score in gold in any of the hitscore screenshots")
  endif()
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
elseif(CHECK STREQUAL "FramesAndDt")
  file(REMOVE_RECURSE ${DATA})
  run_game(summary "frames at a fixed delta" --scene 1 --frames 30 --dt 0.05 --data-dir ${DATA})
  string(JSON frames ERROR_VARIABLE json_error GET "${summary}" frames)
  if(json_error)
    message(FATAL_ERROR "no summary line: ${summary}")
  endif()
  string(JSON time GET "${summary}" gameTime)
  if(NOT frames EQUAL 30 OR time LESS 1.499 OR time GREATER 1.501)
    message(FATAL_ERROR "expected 30 frames and 1.5 s of game time: ${summary}")
  endif()
endif()
