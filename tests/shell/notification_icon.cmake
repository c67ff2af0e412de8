# The main window's session as the program wires it: the notification icon.
qv_add_test(tst_notification_icon SOURCES tst_notification_icon.cpp LIBS qv_shell qv_fakes)
