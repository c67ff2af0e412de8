# The injected provider's host side without a web engine: the request table,
# the reply scripts, typed-data digests and the signing inputs.
qv_add_test(tst_injected_provider SOURCES tst_injected_provider.cpp LIBS qv_web3)
# The provider core script of the pages, with node's own test runner.
find_program(QV_NODE node)
if(QV_NODE)
  add_test(NAME web3_provider_core_js COMMAND ${QV_NODE} --test ${CMAKE_CURRENT_SOURCE_DIR}/provider_core.test.mjs)
  set_tests_properties(web3_provider_core_js PROPERTIES
    ENVIRONMENT "QV_PROVIDER_CORE=${PROJECT_SOURCE_DIR}/app/web3/provider/quor-min.js")
endif()
