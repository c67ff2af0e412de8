# DApp windows: the launcher, the page's rules, the first-party bridge; and
# the page on the real web engine (label "webengine", sandbox off for this
# command only: Chromium runs as root here).
qv_add_test(tst_dapp_window SOURCES tst_dapp_window.cpp fake_dapp_bridge_host.h LIBS qv_web3_window)
qv_add_test(tst_dapp_window_engine SOURCES tst_dapp_window_engine.cpp fake_dapp_bridge_host.h
            LIBS qv_web3_window qv_fakes qv_devserver_lib LABELS webengine
            ENV "QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu")
