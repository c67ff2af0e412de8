# The wallet browser's controller, tab records and page rules, without a web engine.
qv_add_test(tst_browser_controller SOURCES tst_browser_controller.cpp LIBS qv_web3)
