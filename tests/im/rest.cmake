# The REST envelope client and its uploads, against FakeRestServer.
qv_add_test(tst_rest_client SOURCES tst_rest_client.cpp LIBS qv_rest qv_fakes)
qv_add_test(tst_im_api SOURCES tst_im_api.cpp im_test_fixture.h LIBS qv_im_api qv_fakes)
qv_add_test(tst_companion_credential SOURCES tst_companion_credential.cpp LIBS qv_im_api qv_fakes)
