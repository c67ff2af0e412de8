qv_add_test(tst_media_cache SOURCES tst_media_cache.cpp LIBS qv_media qv_fakes)
