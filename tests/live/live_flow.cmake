# Two profiles against the development meeting service: a private meeting is
# created for a friend, who finds it in the Live tab and enters it.
if(TARGET qv_rtc)
  qv_add_test(tst_live_meeting_flow SOURCES tst_live_meeting_flow.cpp LIBS qv_live qv_devserver_lib)
endif()
