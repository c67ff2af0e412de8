# The DApp API and DApp icons.
qv_add_test(tst_dapp_api SOURCES tst_dapp_api.cpp LIBS qv_web3_dapp qv_fakes)
qv_add_test(tst_dapp_icons SOURCES tst_dapp_icons.cpp LIBS qv_web3_dapp qv_fakes)
