# lav_probe (a program) against the fake media server.
qv_add_test(tst_lav_probe SOURCES tst_lav_probe.cpp LIBS lav_fake_server_lib ENV QV_LAV_LOG_FILE=${CMAKE_BINARY_DIR}/Testing/tst_lav_probe.lav.log)
target_compile_definitions(tst_lav_probe PRIVATE LAV_PROBE_PATH="$<TARGET_FILE:lav_probe>")
add_dependencies(tst_lav_probe lav_probe)
