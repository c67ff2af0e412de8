qv_add_test(tst_ui_kit SOURCES tst_ui_kit.cpp LIBS qv_ui)
qv_add_test(tst_ui_kit_widgets SOURCES tst_ui_kit_widgets.cpp LIBS qv_ui)
qv_add_test(tst_ui_kit_colors SOURCES tst_ui_kit_colors.cpp LIBS qv_ui)
qv_add_test(tst_ui_kit_controls SOURCES tst_ui_kit_controls.cpp LIBS qv_ui)
