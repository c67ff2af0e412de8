qv_add_test(tst_im_protocol SOURCES tst_im_protocol.cpp LIBS qv_im)
qv_add_test(tst_tcp_socket_manager SOURCES tst_tcp_socket_manager.cpp LIBS qv_im qv_fakes)
