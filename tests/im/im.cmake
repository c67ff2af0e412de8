qv_add_test(tst_im_protocol SOURCES tst_im_protocol.cpp LIBS qv_im)
qv_add_test(tst_tcp_socket_manager SOURCES tst_tcp_socket_manager.cpp LIBS qv_im qv_fakes)
qv_add_test(tst_im_client SOURCES tst_im_client.cpp im_test_fixture.h LIBS qv_im qv_fakes)
qv_add_test(tst_im_default_timing SOURCES tst_im_default_timing.cpp im_test_fixture.h LIBS qv_im qv_fakes LABELS slow)
