qv_add_test(tst_json SOURCES tst_json.cpp LIBS qv_corebase)
qv_add_test(tst_sqlite SOURCES tst_sqlite.cpp LIBS qv_corebase)
