# What both room models share: socket and polling, snapshot, gift catalogue, chat.
qv_add_test(tst_room_session SOURCES tst_room_session.cpp LIBS qv_live qv_devserver_lib)
# The voice room: audio connection, lifecycle and actions, layout rules, gift effects.
if(TARGET qv_rtc)
  qv_add_test(tst_voice_room_rtc SOURCES tst_voice_room_rtc.cpp LIBS qv_live qv_fake_rtc)
  qv_add_test(tst_voice_room_model SOURCES tst_voice_room_model.cpp LIBS qv_live qv_fake_rtc qv_devserver_lib)
endif()
qv_add_test(tst_voice_room_layout SOURCES tst_voice_room_layout.cpp LIBS qv_live)
qv_add_test(tst_live_gift_effects SOURCES tst_live_gift_effects.cpp LIBS qv_live)
qv_add_test(tst_live_gift_video SOURCES tst_live_gift_video.cpp LIBS qv_live qv_fake_rtc qv_devserver_lib)
if(TARGET qv_rtc)
  qv_add_test(tst_live_pane SOURCES tst_live_pane.cpp LIBS qv_live)
  qv_add_test(tst_live_password SOURCES tst_live_password.cpp LIBS qv_live qv_fake_rtc qv_devserver_lib)
endif()
# The room sheets (gift sheet, audience panel) and the seat dialog.
if(TARGET qv_rtc)
  qv_add_test(tst_live_room_sheets SOURCES tst_live_room_sheets.cpp LIBS qv_live qv_fake_rtc qv_devserver_lib)
endif()
qv_add_test(tst_voice_room_controls SOURCES tst_voice_room_controls.cpp LIBS qv_live)
