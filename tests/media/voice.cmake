qv_add_test(tst_voice_player SOURCES tst_voice_player.cpp LIBS qv_media qv_fakes)
qv_add_test(tst_multimedia_loader SOURCES tst_multimedia_loader.cpp LIBS qv_media
            ENV QV_VIZO_PATH=$<TARGET_FILE:Qv_Vizo> QV_APP_LIBRARY_PATH=$<TARGET_FILE:App>
            DEPENDS Qv_Vizo)
qv_add_test(tst_multimedia_pictures SOURCES tst_multimedia_pictures.cpp LIBS qv_media
            ENV QV_TEST_CLIP=${PROJECT_SOURCE_DIR}/tools/devserver/gifts/rocket.mp4)
