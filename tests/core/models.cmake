qv_add_test(tst_message_payloads SOURCES tst_message_payloads.cpp LIBS qv_core)
qv_add_test(tst_chat_models SOURCES tst_chat_models.cpp LIBS qv_core)
qv_add_test(tst_entities SOURCES tst_entities.cpp LIBS qv_core)
qv_add_test(tst_dapp_info SOURCES tst_dapp_info.cpp LIBS qv_core)
