# Wallet services: the data service and current account, the chain, token,
# balance and history sync, and the wallet manager.
qv_add_test(tst_data_service SOURCES tst_data_service.cpp LIBS qv_wallet qv_fakes)
qv_add_test(tst_wallet_books SOURCES tst_wallet_books.cpp LIBS qv_wallet qv_fakes)
qv_add_test(tst_chain_sync SOURCES tst_chain_sync.cpp LIBS qv_wallet qv_fakes)
qv_add_test(tst_wallet_manager SOURCES tst_wallet_manager.cpp LIBS qv_wallet qv_fakes)
if(TARGET walletcli)
  qv_add_test(tst_walletcli_wallet SOURCES tst_walletcli_wallet.cpp LIBS qv_fakes KEYRING
            ENV QV_WALLETCLI_PATH=$<TARGET_FILE:walletcli>
            DEPENDS walletcli)
endif()
qv_add_test(tst_wallet_container SOURCES tst_wallet_container.cpp LIBS qv_wallet qv_fakes)
