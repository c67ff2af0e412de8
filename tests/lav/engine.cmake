# Media engine over real loopback sockets (scaled clocks) against the fake media server.
qv_add_test(tst_lav_engine_net SOURCES tst_lav_engine_net.cpp lav_test_util.h LIBS lav_core lav_fake_server_lib ENV QV_LAV_LOG_FILE=${CMAKE_BINARY_DIR}/Testing/tst_lav_engine_net.lav.log)
