# Wallet foundations: events, toasts, log and utilities, strings, key-value
# store, boxes and home-module records.
qv_add_test(tst_event_bus SOURCES tst_event_bus.cpp LIBS qv_wallet)
qv_add_test(tst_wallet_utils SOURCES tst_wallet_utils.cpp LIBS qv_wallet_pages ENV TZ=UTC)
qv_add_test(tst_wallet_strings SOURCES tst_wallet_strings.cpp LIBS qv_wallet)
qv_add_test(tst_number_format SOURCES tst_number_format.cpp LIBS qv_wallet)
qv_add_test(tst_kv_store SOURCES tst_kv_store.cpp LIBS qv_wallet)
qv_add_test(tst_boxes SOURCES tst_boxes.cpp LIBS qv_wallet)
qv_add_test(tst_home_records SOURCES tst_home_records.cpp LIBS qv_wallet)
qv_add_test(tst_secure_kv_secrets SOURCES tst_secure_kv_secrets.cpp LIBS qv_wallet KEYRING)
