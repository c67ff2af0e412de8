qv_add_test(tst_favorites_page SOURCES tst_favorites_page.cpp LIBS qv_chat_favorites ENV TZ=UTC)
