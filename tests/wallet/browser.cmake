# Wallet browser rules and explorer links.
qv_add_test(tst_explorer_links SOURCES tst_explorer_links.cpp LIBS qv_wallet)
