qv_add_test(tst_amrtool SOURCES amrtool_test.cpp)
target_compile_definitions(tst_amrtool PRIVATE AMRTOOL_PATH="$<TARGET_FILE:amrtool>")
add_dependencies(tst_amrtool amrtool)
