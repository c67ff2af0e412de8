qv_add_test(tst_signal_wait SOURCES tst_signal_wait.cpp LIBS qv_core)
qv_add_test(tst_await_forms SOURCES tst_await_forms.cpp LIBS Qt6::Core ENV QV_SOURCE_ROOT=${PROJECT_SOURCE_DIR})
