# Wallet database (SQLCipher 4) and the secret vault.
qv_add_test(tst_wallet_db SOURCES tst_wallet_db.cpp LIBS qv_wallet)
qv_add_test(tst_wallet_vault SOURCES tst_wallet_vault.cpp LIBS qv_wallet)
