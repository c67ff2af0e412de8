# Wallet theme colours, asset catalogue and built-in chain and token icons.
qv_add_test(tst_wallet_theme SOURCES tst_wallet_theme.cpp LIBS qv_wallet)
