# The harness (flow_driver, flow_world, flow_steps) joins every flow class.
set(QV_FLOW_HARNESS flow_driver.cpp flow_driver.h flow_world.cpp flow_world.h flow_steps.cpp flow_steps.h)
function(qv_add_flow_test name)
  cmake_parse_arguments(F "ANVIL" "" "SOURCES" ${ARGN})
  # A case waits for what shows, with bounds (patience() in flow_driver.h) a loaded machine does not reach:
  # QTest's watchdog and ctest's timeout are set above them, so that only a real hang trips them.
  set(_env DEVSERVER_PATH=$<TARGET_FILE:qv_devserver> QTWEBENGINE_DISABLE_SANDBOX=1 QTEST_FUNCTION_TIMEOUT=1200000)
  if(F_ANVIL)
    list(APPEND _env QV_ANVIL_PATH=${PROJECT_SOURCE_DIR}/third_party/anvil/anvil)
  endif()
  qv_add_test(${name} SOURCES ${F_SOURCES} ${QV_FLOW_HARNESS} LIBS Host App Platform KEYRING LABELS flows
              ENV ${_env} DEPENDS qv_devserver)
  set_tests_properties(${name} PROPERTIES TIMEOUT 2400)
endfunction()

qv_add_flow_test(tst_friends_flow SOURCES tst_friends_flow.cpp)
qv_add_flow_test(tst_groups_flow SOURCES tst_groups_flow.cpp)
qv_add_flow_test(tst_profile_flow SOURCES tst_profile_flow.cpp)
qv_add_flow_test(tst_chat_flow SOURCES tst_chat_flow.cpp)
qv_add_flow_test(tst_settings_flow SOURCES tst_settings_flow.cpp)
qv_add_flow_test(tst_room_flow SOURCES tst_room_flow.cpp)
qv_add_flow_test(tst_call_flow SOURCES tst_call_flow.cpp)
qv_add_flow_test(tst_wallet_flow SOURCES tst_wallet_flow.cpp ANVIL)
set_property(SOURCE tst_wallet_flow.cpp APPEND PROPERTY COMPILE_DEFINITIONS QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
qv_add_flow_test(tst_moments_flow SOURCES tst_moments_flow.cpp)
qv_add_flow_test(tst_dapp_flow SOURCES tst_dapp_flow.cpp ANVIL)
# It opens DApp pages in the web engine.
qv_test_runs_web_engine(tst_dapp_flow)

# The flows' rule for their child processes, over stand-ins of the server.
qv_add_test(tst_flow_children SOURCES tst_flow_children.cpp ${QV_FLOW_HARNESS} LIBS Host App Platform)
