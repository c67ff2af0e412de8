qv_add_test(tst_app_strings SOURCES tst_app_strings.cpp LIBS qv_core)
