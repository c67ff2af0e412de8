# Networks of the user and network switching, against a fake EVM node.
qv_add_test(tst_custom_networks SOURCES tst_custom_networks.cpp LIBS qv_wallet qv_fakes)
