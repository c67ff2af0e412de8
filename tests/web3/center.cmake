# The DApp center pages, visual kit and sheets.
qv_add_test(tst_dapp_center SOURCES tst_dapp_center.cpp fake_dapp_center_port.h LIBS qv_web3_center qv_fakes)
qv_add_test(tst_dapp_sheets SOURCES tst_dapp_sheets.cpp LIBS qv_web3_center)
