qv_add_test(tst_voice_recorder SOURCES tst_voice_recorder.cpp LIBS Host)
