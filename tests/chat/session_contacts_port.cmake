# The contacts page's session over a real SessionServices and the REST fake.
qv_add_test(tst_session_contacts_port SOURCES tst_session_contacts_port.cpp LIBS qv_chat_contacts qv_fakes KEYRING)
