# A few seconds of each libFuzzer harness (fuzz/), as built by the fuzz
# preset in its own folder: the release build does not compile them itself.
# A harness that is not built is skipped.
set(HOLDOUT_FUZZ_BUILD ${PROJECT_SOURCE_DIR}/build/fuzz CACHE PATH "The fuzz preset's build folder, whose harnesses ctest runs")
set(HOLDOUT_FUZZ_SMOKE_SECONDS 3 CACHE STRING "Seconds each harness runs under ctest")
file(GLOB harness_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/fuzz_*.cpp)
foreach(source ${harness_sources})
  get_filename_component(harness ${source} NAME_WE)
  string(REGEX REPLACE "^fuzz_" "" name ${harness})
  add_test(NAME fuzz.${name}
    COMMAND ${PROJECT_SOURCE_DIR}/fuzz/run.sh ${HOLDOUT_FUZZ_BUILD} ${name} ${HOLDOUT_FUZZ_SMOKE_SECONDS})
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 125)
endforeach()
