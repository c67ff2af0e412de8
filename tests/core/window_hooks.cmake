qv_add_test(tst_window_hooks SOURCES tst_window_hooks.cpp LIBS Platform)
