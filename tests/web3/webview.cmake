# Tests that start the real web engine: label "webengine"; Chromium runs as
# root here, so its sandbox is off for these commands only.
qv_add_test(tst_web_view SOURCES tst_web_view.cpp LIBS qv_web3 qv_fakes LABELS webengine
            ENV "QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu")
# The titled in-app page and a web view pausing with its window, on a web
# view port without a web engine.
qv_add_test(tst_in_app_web_view SOURCES tst_in_app_web_view.cpp fake_web_view_port.h LIBS qv_web3)
