# The video live room: connection, retries, stall check, placeholders and actions.
if(TARGET qv_rtc)
  qv_add_test(tst_video_live_room_model SOURCES tst_video_live_room_model.cpp LIBS qv_live qv_fake_rtc qv_devserver_lib)
endif()
if(TARGET qv_rtc)
  qv_add_test(tst_video_live_room_page SOURCES tst_video_live_room_page.cpp LIBS qv_live qv_fake_rtc qv_devserver_lib)
endif()
