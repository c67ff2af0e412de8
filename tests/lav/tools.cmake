# lav_probe (a program) against the fake media server.
qv_add_test(tst_lav_probe SOURCES tst_lav_probe.cpp LIBS lav_fake_server_lib ENV LAV_PROBE_PATH=$<TARGET_FILE:lav_probe> QV_LAV_LOG_FILE=${CMAKE_BINARY_DIR}/Testing/tst_lav_probe.lav.log
            DEPENDS lav_probe)
# lav_call_demo: a whole call between two processes; the callee's picture is the test pattern.
qv_add_test(tst_lav_call_demo SOURCES tst_lav_call_demo.cpp LIBS lav_shim ENV LAV_CALL_DEMO_PATH=$<TARGET_FILE:lav_call_demo> QV_LAV_LOG_FILE=${CMAKE_BINARY_DIR}/Testing/tst_lav_call_demo.lav.log
            DEPENDS lav_call_demo)
