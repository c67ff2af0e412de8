# Wallet services: the data service and current account, the chain, token,
# balance and history sync, and the wallet manager.
qv_add_test(tst_data_service SOURCES tst_data_service.cpp LIBS qv_wallet qv_fakes)
qv_add_test(tst_chain_sync SOURCES tst_chain_sync.cpp LIBS qv_wallet qv_fakes)
qv_add_test(tst_wallet_manager SOURCES tst_wallet_manager.cpp LIBS qv_wallet qv_fakes)
