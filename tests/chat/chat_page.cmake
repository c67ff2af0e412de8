# The chat page, its composer and the message menu, against the session fakes
# (secure storage in the test keyring).
qv_add_test(tst_message_menu SOURCES tst_message_menu.cpp ../im/session_harness.h LIBS qv_chat_page qv_fakes KEYRING)
qv_add_test(tst_chat_composer SOURCES tst_chat_composer.cpp ../im/session_harness.h LIBS qv_chat_page qv_fakes KEYRING)
qv_add_test(tst_chat_page SOURCES tst_chat_page.cpp ../im/session_harness.h LIBS qv_chat_page qv_fakes KEYRING)
qv_add_test(tst_sent_copies SOURCES tst_sent_copies.cpp ../im/session_harness.h LIBS qv_chat_page qv_fakes KEYRING)
