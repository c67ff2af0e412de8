# The chats tab: conversation list, tiles, tile menu and create-group dialog,
# and the chat history search (over FakeChatsPort). Times are read in a zone
# with daylight saving.
qv_add_test(tst_chats_pane SOURCES tst_chats_pane.cpp fake_chats_port.h LIBS qv_chat_conversations
            ENV TZ=Europe/Berlin)
qv_add_test(tst_chat_search SOURCES tst_chat_search.cpp fake_chats_port.h LIBS qv_chat_search ENV TZ=Europe/Berlin)
# The port over a real SessionServices and chat database (secure storage in
# the test keyring, as every session test).
qv_add_test(tst_session_chats_port SOURCES tst_session_chats_port.cpp ../im/session_harness.h
            LIBS qv_chat_search qv_chat_conversations qv_session qv_fakes KEYRING)
