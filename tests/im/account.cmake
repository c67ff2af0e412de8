# Account services, the provider gate and their helpers, against the fakes.
qv_add_test(tst_account_services SOURCES tst_account_services.cpp LIBS qv_account qv_fakes)
qv_add_test(tst_auth_provider_gate SOURCES tst_auth_provider_gate.cpp LIBS qv_account qv_fakes KEYRING)
