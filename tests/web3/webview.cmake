# Tests that start the real web engine: label "webengine"; Chromium runs as
# root here, so its sandbox is off for these commands only.
qv_add_test(tst_web_view SOURCES tst_web_view.cpp LIBS qv_web3 qv_fakes LABELS webengine
            ENV "QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu")
