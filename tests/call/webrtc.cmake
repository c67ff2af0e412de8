# The LiveKit room page on the real web engine (label "webengine"): fake camera
# and microphone, Chromium's sandbox off for this command only (it runs as root
# here). The media permission is decided by the view, not by a fake prompt.
qv_add_test(tst_web_rtc_room SOURCES tst_web_rtc_room.cpp call_harness.h call_fakes.h LIBS qv_rtc_webrtc qv_call qv_fake_rtc qv_fakes
            LABELS webengine
            ENV "QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --use-fake-device-for-media-stream")
qt_add_resources(tst_web_rtc_room webrtc_probe PREFIX /webapp/probe BASE webrtc_probe FILES webrtc_probe/probe.html)
# The room page itself under a stand-in for the LiveKit client (served under
# the client's file name), so the bridge (answers, events, pictures, drops)
# runs without a LiveKit server.
set(_room_page ${PROJECT_SOURCE_DIR}/app/rtc/webrtc/page)
set_source_files_properties(${_room_page}/room.html PROPERTIES QT_RESOURCE_ALIAS room.html)
set_source_files_properties(${_room_page}/room.js PROPERTIES QT_RESOURCE_ALIAS room.js)
set_source_files_properties(webrtc_fake/fake-livekit.js PROPERTIES QT_RESOURCE_ALIAS livekit-client.umd.js)
qt_add_resources(tst_web_rtc_room webrtc_fake PREFIX /webapp/rtcfake BASE webrtc_fake
                 FILES webrtc_fake/fake-livekit.js ${_room_page}/room.html ${_room_page}/room.js)
