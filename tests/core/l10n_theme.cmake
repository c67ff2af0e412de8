qv_add_test(tst_app_strings SOURCES tst_app_strings.cpp LIBS qv_core)
qv_add_test(tst_theme_controller SOURCES tst_theme_controller.cpp LIBS qv_core)
