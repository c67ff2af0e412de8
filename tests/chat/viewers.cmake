# Viewers and the image editor: QR reading (codes drawn by libqrencode in the
# test), viewer geometry, the video page's state over a fake player, and the
# editor's crop math, pixel operations and history.
find_library(QV_QRENCODE_LIB qrencode REQUIRED)
qv_add_test(tst_chat_qr_decode SOURCES tst_chat_qr_decode.cpp LIBS qv_chat ${QV_QRENCODE_LIB})
qv_add_test(tst_image_viewer_math SOURCES tst_image_viewer_math.cpp LIBS qv_chat)
qv_add_test(tst_video_player_state SOURCES tst_video_player_state.cpp LIBS qv_chat)
qv_add_test(tst_chat_image_edit SOURCES tst_chat_image_edit.cpp LIBS qv_chat)
qv_add_test(tst_chat_pages SOURCES tst_chat_pages.cpp LIBS qv_chat_pages ${QV_QRENCODE_LIB})
