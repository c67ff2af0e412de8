qv_add_test(tst_voice_player SOURCES tst_voice_player.cpp LIBS qv_media qv_fakes)
