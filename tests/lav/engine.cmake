# Media engine over real loopback sockets (scaled clocks) against the fake media server.
qv_add_test(tst_lav_engine_net SOURCES tst_lav_engine_net.cpp lav_test_util.h LIBS lav_core lav_fake_server_lib ENV QV_LAV_LOG_FILE=${CMAKE_BINARY_DIR}/Testing/tst_lav_engine_net.lav.log)
qv_add_test(tst_lav_call SOURCES tst_lav_call.cpp lav_call_fixture.h lav_test_util.h LIBS lav_core lav_fake_server_lib ENV QV_LAV_LOG_FILE=${CMAKE_BINARY_DIR}/Testing/tst_lav_call.lav.log)
qv_add_test(tst_lav_video_rx SOURCES tst_lav_video_rx.cpp lav_test_util.h LIBS lav_core lav_fake_server_lib ENV QV_LAV_LOG_FILE=${CMAKE_BINARY_DIR}/Testing/tst_lav_video_rx.lav.log)
