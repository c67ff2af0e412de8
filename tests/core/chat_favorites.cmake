qv_add_test(tst_chat_favorites SOURCES tst_chat_favorites.cpp LIBS qv_core)
