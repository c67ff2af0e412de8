# The development server's wallet back end, chain-data API and local node.
qv_add_test(tst_devserver_wallet SOURCES devserver_wallet_test.cpp LIBS qv_devserver_lib Qt6::Network
            ENV QV_ANVIL_PATH=${PROJECT_SOURCE_DIR}/third_party/anvil/anvil)
# It deploys the development token with scripts/deploy-dev-token.
set_property(SOURCE devserver_wallet_test.cpp APPEND PROPERTY COMPILE_DEFINITIONS QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The development token (scripts/deploy-dev-token) on a local node: ERC-20
# transfer, approve, allowance and transferFrom, and the calls it refuses.
find_package(Python3 COMPONENTS Interpreter)
# Its node's port comes from the executable of tst_devserver_ports (DevserverPortsHolder,
# `_ports_holder` of devserver.cmake, included before this file).
add_test(NAME tst_dev_token COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/dev_token_test.py
                                    ${PROJECT_SOURCE_DIR}/third_party/anvil/anvil ${PROJECT_SOURCE_DIR}/scripts/deploy-dev-token
                                    ${_ports_holder})
set_tests_properties(tst_dev_token PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
# The local node's files in the state folder (no node needed).
qv_add_test(tst_devserver_node_state SOURCES devserver_node_state_test.cpp LIBS qv_devserver_lib)
