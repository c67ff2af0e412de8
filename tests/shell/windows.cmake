# uishots renders every registered shot in both themes and languages and checks
# that every text is legible: one test per theme and language, so that they run
# side by side.
foreach(_theme light dark)
  foreach(_lang zh en)
    add_test(NAME tst_uishots_${_theme}_${_lang}
             COMMAND uishots --out ${CMAKE_BINARY_DIR}/test-home/uishots/${_theme}-${_lang} --theme ${_theme} --lang ${_lang}
                     --check)
    set_tests_properties(tst_uishots_${_theme}_${_lang} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1" TIMEOUT 600)
    # Its wallet browser shots load pages in the web engine.
    qv_test_runs_web_engine(tst_uishots_${_theme}_${_lang})
  endforeach()
endforeach()
qv_add_test(tst_app_windows SOURCES tst_app_windows.cpp LIBS qv_shell)
qv_add_test(tst_settings_page SOURCES tst_settings_page.cpp LIBS qv_shell)
