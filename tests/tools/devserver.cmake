qv_add_test(tst_devserver_e2e SOURCES devserver_e2e_test.cpp devserver_process.h LIBS qv_session qv_fakes KEYRING
            ENV DEVSERVER_PATH=$<TARGET_FILE:qv_devserver>
            DEPENDS qv_devserver)
qv_add_test(tst_devserver SOURCES devserver_test.cpp LIBS qv_devserver_lib)
# What a server that a tool test starts fails in that test, over stand-ins of the server.
qv_add_test(tst_devserver_process SOURCES devserver_process_test.cpp devserver_process.h LIBS qv_fakes)
# The ports a test gives its development server (tests/testutil/devserver_ports.h).
qv_add_test(tst_devserver_ports SOURCES devserver_ports_test.cpp LIBS Qt6::Network)
qv_add_test(tst_devserver_app SOURCES devserver_app_test.cpp devserver_process.h
            LIBS qv_shell qv_chat_page KEYRING
            ENV DEVSERVER_PATH=$<TARGET_FILE:qv_devserver>
            DEPENDS qv_devserver)
# A receiving client killed mid-burst and started again (the test runs itself as that client).
qv_add_test(tst_devserver_delivery SOURCES devserver_delivery_test.cpp devserver_process.h LIBS qv_session qv_fakes KEYRING
            ENV DEVSERVER_PATH=$<TARGET_FILE:qv_devserver>
            DEPENDS qv_devserver)
# Its waits are generous for a loaded machine (a server far behind the burst).
set_tests_properties(tst_devserver_delivery PROPERTIES TIMEOUT 900)
qv_add_test(tst_devserver_input SOURCES devserver_input_test.cpp LIBS qv_devserver_lib)
# `make run` beside a server started by hand on its state folder.
add_test(NAME tst_run_dev_finds_running_server COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run_dev_test.sh)
set_tests_properties(tst_run_dev_finds_running_server PROPERTIES TIMEOUT 120
  ENVIRONMENT "DEVSERVER=$<TARGET_FILE:qv_devserver>;RUN_DEV=${PROJECT_SOURCE_DIR}/scripts/run-dev")
# A server started by hand with its local node: its log, its node ended under
# it, a node port taken, and scripts/deploy-dev-token reading its folder.
# Its server's ports come from the executable of tst_devserver_ports (DevserverPortsHolder).
if(QV_TEST_GROUPS)
  set(_ports_holder $<TARGET_FILE:tests_tools>)
else()
  set(_ports_holder $<TARGET_FILE:tst_devserver_ports>)
endif()
add_test(NAME tst_devserver_by_hand COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/devserver_by_hand_test.sh)
set_tests_properties(tst_devserver_by_hand PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
  ENVIRONMENT "DEVSERVER=$<TARGET_FILE:qv_devserver>;ANVIL=${PROJECT_SOURCE_DIR}/third_party/anvil/anvil;DEPLOY_DEV_TOKEN=${PROJECT_SOURCE_DIR}/scripts/deploy-dev-token;RUN_DEV=${PROJECT_SOURCE_DIR}/scripts/run-dev;PORTS_HOLDER=${_ports_holder}")
