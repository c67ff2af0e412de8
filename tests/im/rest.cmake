# The REST envelope client and its uploads, against FakeRestServer.
qv_add_test(tst_rest_client SOURCES tst_rest_client.cpp LIBS qv_rest qv_fakes)
