qv_add_test(tst_devserver_e2e SOURCES devserver_e2e_test.cpp devserver_process.h LIBS qv_session qv_fakes KEYRING)
target_compile_definitions(tst_devserver_e2e PRIVATE DEVSERVER_PATH="$<TARGET_FILE:qv_devserver>")
add_dependencies(tst_devserver_e2e qv_devserver)
qv_add_test(tst_devserver SOURCES devserver_test.cpp LIBS qv_devserver_lib)
qv_add_test(tst_devserver_app SOURCES devserver_app_test.cpp devserver_process.h
            LIBS qv_shell qv_chat_page KEYRING)
target_compile_definitions(tst_devserver_app PRIVATE DEVSERVER_PATH="$<TARGET_FILE:qv_devserver>")
add_dependencies(tst_devserver_app qv_devserver)
# A receiving client killed mid-burst and started again (the test runs itself as that client).
qv_add_test(tst_devserver_delivery SOURCES devserver_delivery_test.cpp devserver_process.h LIBS qv_session qv_fakes KEYRING)
target_compile_definitions(tst_devserver_delivery PRIVATE DEVSERVER_PATH="$<TARGET_FILE:qv_devserver>")
add_dependencies(tst_devserver_delivery qv_devserver)
qv_add_test(tst_devserver_input SOURCES devserver_input_test.cpp LIBS qv_devserver_lib)
