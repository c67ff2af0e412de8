qv_add_test(tst_legibility SOURCES legibility_test.cpp ${PROJECT_SOURCE_DIR}/tools/uishots/legibility.cpp
            LIBS qv_ui)
