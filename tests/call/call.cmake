# Calls: the RTC bus, the negotiation rules, two controllers over a loopback IM
# relay, the engine client (scripted channel and two real engines), and both
# call windows of a call with scripted engines and the fake LiveKit bus.
qv_add_test(tst_fake_rtc_room SOURCES tst_fake_rtc_room.cpp LIBS qv_fake_rtc)
qv_add_test(tst_call_signaling SOURCES tst_call_signaling.cpp LIBS qv_call)
qv_add_test(tst_call_controller SOURCES tst_call_controller.cpp call_fakes.h LIBS qv_call qv_fake_rtc)
qv_add_test(tst_lumivor_av SOURCES tst_lumivor_av.cpp LIBS qv_call qv_host_lav lav_fake_server_lib
            ENV QV_LAV_LOG_FILE=${CMAKE_BINARY_DIR}/Testing/tst_lumivor_av.lav.log)
qv_add_test(tst_call_window SOURCES tst_call_window.cpp call_harness.h call_fakes.h LIBS qv_call qv_fake_rtc)
qv_add_test(tst_screen_share_request SOURCES tst_screen_share_request.cpp LIBS qv_rtc)
