# Media engine core: packet codec, audio/video helpers, rings, log.
qv_add_test(tst_lav_packet SOURCES tst_lav_packet.cpp LIBS lav_core ENV QV_LAV_LOG_FILE=${CMAKE_BINARY_DIR}/Testing/tst_lav_packet.lav.log)
qv_add_test(tst_lav_media_util SOURCES tst_lav_media_util.cpp LIBS lav_core ENV QV_LAV_LOG_FILE=${CMAKE_BINARY_DIR}/Testing/tst_lav_media_util.lav.log)
qv_add_test(tst_lav_log SOURCES tst_lav_log.cpp LIBS lav_core ENV QV_LAV_LOG_FILE=${CMAKE_BINARY_DIR}/Testing/tst_lav_log.lav.log)
