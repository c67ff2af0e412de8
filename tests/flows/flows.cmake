# The harness (flow_driver, flow_world, flow_steps) joins every flow class.
set(QV_FLOW_HARNESS flow_driver.cpp flow_driver.h flow_world.cpp flow_world.h flow_steps.cpp flow_steps.h)
function(qv_add_flow_test name)
  cmake_parse_arguments(F "ANVIL" "" "SOURCES" ${ARGN})
  set(_env DEVSERVER_PATH=$<TARGET_FILE:qv_devserver> QTWEBENGINE_DISABLE_SANDBOX=1)
  if(F_ANVIL)
    list(APPEND _env QV_ANVIL_PATH=${PROJECT_SOURCE_DIR}/third_party/anvil/anvil)
  endif()
  qv_add_test(${name} SOURCES ${F_SOURCES} ${QV_FLOW_HARNESS} LIBS Host App Platform KEYRING LABELS flows
              ENV ${_env} DEPENDS qv_devserver)
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
endfunction()

qv_add_flow_test(tst_friends_flow SOURCES tst_friends_flow.cpp)
qv_add_flow_test(tst_groups_flow SOURCES tst_groups_flow.cpp)
qv_add_flow_test(tst_profile_flow SOURCES tst_profile_flow.cpp)
qv_add_flow_test(tst_chat_flow SOURCES tst_chat_flow.cpp)
qv_add_flow_test(tst_settings_flow SOURCES tst_settings_flow.cpp)
qv_add_flow_test(tst_room_flow SOURCES tst_room_flow.cpp)
