qv_add_test(tst_signal_wait SOURCES tst_signal_wait.cpp LIBS qv_core)
