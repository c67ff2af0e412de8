qv_add_test(tst_chat_media SOURCES tst_chat_media.cpp LIBS qv_chat qv_fakes)
