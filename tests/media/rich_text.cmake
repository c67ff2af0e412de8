qv_add_test(tst_rich_text SOURCES tst_rich_text.cpp LIBS qv_chat)
