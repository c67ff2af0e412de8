# uishots renders every registered shot in both themes and languages.
add_test(NAME tst_uishots COMMAND uishots --out ${CMAKE_BINARY_DIR}/test-home/uishots --all)
set_tests_properties(tst_uishots PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;HOME=${CMAKE_BINARY_DIR}/test-home/uishots-home"
                     TIMEOUT 600)
qv_add_test(tst_app_windows SOURCES tst_app_windows.cpp LIBS qv_shell)
qv_add_test(tst_settings_page SOURCES tst_settings_page.cpp LIBS qv_shell)
