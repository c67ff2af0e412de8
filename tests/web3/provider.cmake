# The injected provider's host side without a web engine: the request table,
# the reply scripts, typed-data digests, the signing inputs and what the
# wallet refuses before a sheet (over a wallet core on temporary folders).
qv_add_test(tst_injected_provider SOURCES tst_injected_provider.cpp LIBS qv_web3 qv_fakes)
# The request sheet's logic: recognition, Confirm's refusals, the fee tier and
# the page's transaction result, against a scripted node.
qv_add_test(tst_request_sheet_logic SOURCES tst_request_sheet_logic.cpp LIBS qv_web3 qv_fakes)
# The provider core script of the pages, with node's own test runner.
find_program(QV_NODE node)
if(QV_NODE)
  add_test(NAME web3_provider_core_js COMMAND ${QV_NODE} --test ${CMAKE_CURRENT_SOURCE_DIR}/provider_core.test.mjs)
  set_tests_properties(web3_provider_core_js PROPERTIES
    ENVIRONMENT "QV_PROVIDER_CORE=${PROJECT_SOURCE_DIR}/app/web3/provider/quor-min.js")
endif()
# The provider end to end on the real web engine (label "webengine", sandbox
# off for this command only): a DApp page using ethers.js through
# window.ethereum, with a local anvil node for the transaction. It skips
# without ethers.js / anvil (scripts/setup fetches both).
qv_add_test(tst_dapp_ethers SOURCES tst_dapp_ethers.cpp LIBS qv_web3 qv_fakes qv_devserver_lib LABELS webengine
            ENV "QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu;QV_ETHERS_JS=${PROJECT_SOURCE_DIR}/third_party/ethers/ethers.umd.min.js;QV_ANVIL=${PROJECT_SOURCE_DIR}/third_party/anvil/anvil;QV_DAPP_PAGE=${CMAKE_CURRENT_SOURCE_DIR}/ethers_dapp.html")
# The request sheets over a wallet window: stacking, the keyboard, sizes.
qv_add_test(tst_request_sheets SOURCES tst_request_sheets.cpp ${PROJECT_SOURCE_DIR}/tools/uishots/legibility.cpp
            LIBS qv_web3 qv_wallet_pages qv_fakes)
# Typed-data digests against ethers.js 6's vectors and refusals, and the
# inputs that once were hashed wrongly (tests/web3/data).
qv_add_test(tst_typed_data SOURCES tst_typed_data.cpp LIBS qv_web3 ENV "QV_WEB3_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data")
# Page, DApp and server texts on the web3 sheets and DApp pages are plain text.
qv_add_test(tst_page_texts SOURCES tst_page_texts.cpp LIBS qv_web3 qv_web3_window qv_web3_center
            ENV "QV_WEB3_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data")
