# The profile dialog frame and its chrome widgets.
qv_add_test(tst_profile_chrome SOURCES tst_profile_chrome.cpp LIBS qv_ui)
