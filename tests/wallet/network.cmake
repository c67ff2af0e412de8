# Wallet network: backend REST client and device login, remote configuration,
# analytics queue and chain-data client, against the fakes.
qv_add_test(tst_wallet_request SOURCES tst_wallet_request.cpp LIBS qv_wallet qv_fakes)
