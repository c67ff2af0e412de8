# Wallet database (SQLCipher 4) and the secret vault.
qv_add_test(tst_wallet_db SOURCES tst_wallet_db.cpp LIBS qv_wallet)
qv_add_test(tst_wallet_vault SOURCES tst_wallet_vault.cpp LIBS qv_wallet)
if(TARGET walletcli)
  qv_add_test(tst_walletcli_db SOURCES tst_walletcli_db.cpp LIBS Qt6::Core KEYRING)
  target_compile_definitions(tst_walletcli_db PRIVATE QV_WALLETCLI_PATH="$<TARGET_FILE:walletcli>")
  add_dependencies(tst_walletcli_db walletcli)
endif()
