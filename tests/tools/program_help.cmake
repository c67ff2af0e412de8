# Every program of build/bin (the benchmarks too, once built) answers --help
# and -h with its usage and status 0, without a display and without writing a
# file (tests/tools/program_help_test.sh).
add_test(NAME tst_program_help COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/program_help_test.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(tst_program_help PROPERTIES TIMEOUT 300)
