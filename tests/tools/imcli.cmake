qv_add_test(tst_imcli SOURCES imcli_test.cpp devserver_process.h LIBS qv_fakes KEYRING
            ENV IMCLI_PATH=$<TARGET_FILE:imcli> DEVSERVER_PATH=$<TARGET_FILE:qv_devserver>
            DEPENDS imcli qv_devserver)
