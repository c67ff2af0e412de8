# Media engine glue: audio pipeline, video, codecs.
qv_add_test(tst_lav_audio SOURCES tst_lav_audio.cpp LIBS lav_shim ENV QV_LAV_LOG_FILE=${CMAKE_BINARY_DIR}/Testing/tst_lav_audio.lav.log)
qv_add_test(tst_lav_video SOURCES tst_lav_video.cpp LIBS lav_shim ENV QV_LAV_LOG_FILE=${CMAKE_BINARY_DIR}/Testing/tst_lav_video.lav.log)
qv_add_test(tst_lav_channel SOURCES tst_lav_channel.cpp lav_test_util.h LIBS qv_host_lav lav_fake_server_lib ENV QV_LAV_LOG_FILE=${CMAKE_BINARY_DIR}/Testing/tst_lav_channel.lav.log)
# Two threads at once in the glue (also under ThreadSanitizer: make tsan); it
# counts allocations through its own operator new, so it has its own executable.
qv_add_test(tst_lav_threads STANDALONE SOURCES tst_lav_threads.cpp LIBS lav_shim ENV QV_LAV_LOG_FILE=${CMAKE_BINARY_DIR}/Testing/tst_lav_threads.lav.log)
qv_add_test(tst_lav_log_route SOURCES tst_lav_log_route.cpp LIBS lav_shim)
