# Wallet keys, vault envelope, signing, amounts and the walletcli tool.
qv_add_test(tst_keys SOURCES tst_keys.cpp LIBS qv_wallet)
qv_add_test(tst_vault_crypto SOURCES tst_vault_crypto.cpp LIBS qv_wallet)
qv_add_test(tst_signing SOURCES tst_signing.cpp LIBS qv_wallet)
qv_add_test(tst_amounts SOURCES tst_amounts.cpp LIBS qv_wallet)
