# Wallet database (SQLCipher 4) and the secret vault.
qv_add_test(tst_wallet_db SOURCES tst_wallet_db.cpp LIBS qv_wallet)
qv_add_test(tst_wallet_vault SOURCES tst_wallet_vault.cpp LIBS qv_wallet)
if(TARGET walletcli)
  qv_add_test(tst_walletcli_db SOURCES tst_walletcli_db.cpp LIBS Qt6::Core KEYRING
            ENV QV_WALLETCLI_PATH=$<TARGET_FILE:walletcli>
            DEPENDS walletcli)
endif()
if(TARGET walletcli)
  # walletcli send / fee against a local anvil node (skipped when scripts/setup has not installed it).
  qv_add_test(tst_walletcli_send SOURCES tst_walletcli_send.cpp LIBS qv_wallet qv_fakes KEYRING
            ENV QV_WALLETCLI_PATH=$<TARGET_FILE:walletcli> QV_ANVIL_PATH=${PROJECT_SOURCE_DIR}/third_party/anvil/anvil
            DEPENDS walletcli)
endif()
