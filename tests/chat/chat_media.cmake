qv_add_test(tst_chat_media SOURCES tst_chat_media.cpp LIBS qv_chat qv_fakes)
qv_add_test(tst_composer_files SOURCES tst_composer_files.cpp LIBS qv_chat)
