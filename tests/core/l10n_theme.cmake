qv_add_test(tst_app_strings SOURCES tst_app_strings.cpp LIBS qv_core)
qv_add_test(tst_theme_controller SOURCES tst_theme_controller.cpp LIBS qv_core)
qv_add_test(tst_source_texts SOURCES tst_source_texts.cpp LIBS Qt6::Core ENV QV_SOURCE_ROOT=${PROJECT_SOURCE_DIR})
