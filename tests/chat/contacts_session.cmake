# The contacts page's session over a real SessionServices and the REST fake.
qv_add_test(tst_contacts_session SOURCES tst_contacts_session.cpp LIBS qv_chat_contacts qv_fakes KEYRING)
