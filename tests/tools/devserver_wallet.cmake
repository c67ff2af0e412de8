# The development server's wallet back end, chain-data API and local node.
qv_add_test(tst_devserver_wallet SOURCES devserver_wallet_test.cpp LIBS qv_devserver_lib Qt6::Network
            ENV QV_ANVIL_PATH=${PROJECT_SOURCE_DIR}/third_party/anvil/anvil)
# It deploys the development token with scripts/deploy-dev-token.
set_property(SOURCE devserver_wallet_test.cpp APPEND PROPERTY COMPILE_DEFINITIONS QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
