qv_add_test(tst_single_instance SOURCES tst_single_instance.cpp LIBS Host
            ENV QV_VIZO_PATH=$<TARGET_FILE:Qv_Vizo>
            DEPENDS Qv_Vizo)
qv_add_test(tst_host_application SOURCES tst_host_application.cpp LIBS Host)
qv_add_test(tst_sub_window_chrome SOURCES tst_sub_window_chrome.cpp LIBS Host)
qv_add_test(tst_desktop_notify_channel SESSION_BUS SOURCES tst_desktop_notify_channel.cpp LIBS Host qv_fakes)
find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
# Web views start Chromium: as root it needs its sandbox off.
qv_add_test(tst_silence_web_views SOURCES tst_silence_web_views.cpp LIBS Host Qt6::WebEngineWidgets LABELS webengine
            ENV "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu")
