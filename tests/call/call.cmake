# Calls: the in-process RTC bus.
qv_add_test(tst_fake_rtc_room SOURCES tst_fake_rtc_room.cpp LIBS qv_call_rtc)
