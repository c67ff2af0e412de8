# Wallet keys, vault envelope, signing, amounts and the walletcli tool.
qv_add_test(tst_keys SOURCES tst_keys.cpp LIBS qv_wallet)
