qv_add_test(tst_devserver_e2e SOURCES devserver_e2e_test.cpp LIBS qv_session qv_fakes KEYRING)
target_compile_definitions(tst_devserver_e2e PRIVATE DEVSERVER_PATH="$<TARGET_FILE:qv_devserver>")
add_dependencies(tst_devserver_e2e qv_devserver)
qv_add_test(tst_devserver SOURCES devserver_test.cpp LIBS qv_devserver_lib)
