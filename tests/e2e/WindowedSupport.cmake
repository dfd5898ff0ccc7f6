# Shared steps of the e2e scripts that run the game in a window on a virtual
# display: include it from a script run with cmake -P.
#   XVFB_RUN                 xvfb-run on a display number of its own (xvfb.sh beside this
#                            file; a clear failure when xvfb-run is missing)
#   check_picture(PNG LABEL [CHECKS...]) fails unless CHECKER finds PNG a drawn
#                            picture that passes CHECKS (screenshot_check's region options)
#   last_line(VAR TEXT)      VAR = TEXT's last line (the game's JSON summary)
#   run_game(VAR WHAT ARG..) runs BINARY with the ARGs in a 1280x720 window on
#                            a virtual display; fails, naming WHAT, unless it
#                            exits 0; VAR = its summary line (logged)
find_program(XVFB_RUN_FOUND xvfb-run)
if(NOT XVFB_RUN_FOUND)
  message(FATAL_ERROR "xvfb-run is not installed: this test runs a window on a virtual display "
                      "(Debian package xvfb; the set-up script installs it)")
endif()
set(XVFB_RUN ${CMAKE_CURRENT_LIST_DIR}/xvfb.sh)

function(check_picture png label)
  if(NOT EXISTS ${png})
    message(FATAL_ERROR "no ${label} screenshot at ${png}")
  endif()
  execute_process(COMMAND ${CHECKER} ${png} ${ARGN} RESULT_VARIABLE check OUTPUT_VARIABLE stats ERROR_VARIABLE check_err)
  string(STRIP "${stats}" stats)
  message(STATUS "${label}: ${stats}")
  if(NOT check EQUAL 0)
    message(FATAL_ERROR "the ${label} screenshot does not look as it should: ${stats}${check_err}")
  endif()
endfunction()

function(last_line out_var text)
  string(STRIP "${text}" text)
  string(REGEX REPLACE ".*\n" "" line "${text}")
  set(${out_var} "${line}" PARENT_SCOPE)
endfunction()

function(run_game out_var what)
  execute_process(COMMAND ${XVFB_RUN} -s "-screen 0 1280x720x24" ${BINARY} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 500)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what}: the game exited with status ${status}\n${err}")
  endif()
  last_line(summary "${out}")
  message(STATUS "${what}: ${summary}")
  set(${out_var} "${summary}" PARENT_SCOPE)
endfunction()
