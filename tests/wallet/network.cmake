# Wallet network: backend REST client and device login, remote configuration,
# analytics queue and chain-data client, against the fakes.
qv_add_test(tst_wallet_request SOURCES tst_wallet_request.cpp LIBS qv_wallet qv_fakes)
qv_add_test(tst_config_service SOURCES tst_config_service.cpp LIBS qv_wallet qv_fakes)
qv_add_test(tst_chain_data SOURCES tst_chain_data.cpp LIBS qv_wallet qv_fakes)
qv_add_test(tst_track_event_queue SOURCES tst_track_event_queue.cpp LIBS qv_wallet)
qv_add_test(tst_evm_rpc SOURCES tst_evm_rpc.cpp LIBS qv_wallet qv_fakes)
qv_add_test(tst_evm_service SOURCES tst_evm_service.cpp LIBS qv_wallet qv_fakes)
