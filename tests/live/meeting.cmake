# The meeting service client, its records, the room WebSocket and the room host.
qv_add_test(tst_meeting_records SOURCES tst_meeting_records.cpp LIBS qv_live)
qv_add_test(tst_meeting_api SOURCES tst_meeting_api.cpp LIBS qv_live qv_fakes)
qv_add_test(tst_voice_room_ws SOURCES tst_voice_room_ws.cpp LIBS qv_live qv_fakes)
qv_add_test(tst_meeting_room_host SOURCES tst_meeting_room_host.cpp LIBS qv_live)
qv_add_test(tst_dev_meeting_service SOURCES tst_dev_meeting_service.cpp LIBS qv_live qv_devserver_lib)
# Room titles and nicknames are plain text.
qv_add_test(tst_live_page_texts SOURCES tst_live_page_texts.cpp LIBS qv_live)
