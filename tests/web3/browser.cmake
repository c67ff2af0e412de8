# The wallet browser's controller, tab records and page rules, without a web engine.
qv_add_test(tst_browser_controller SOURCES tst_browser_controller.cpp LIBS qv_web3)
# The browser's chrome and tab grid, and the pausing of hidden tabs, on a web
# view port without a web engine.
qv_add_test(tst_browser_chrome SOURCES tst_browser_chrome.cpp fake_web_view_port.h LIBS qv_web3)
