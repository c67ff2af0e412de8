qv_add_test(tst_imcli SOURCES imcli_test.cpp LIBS qv_fakes KEYRING
            ENV IMCLI_PATH=$<TARGET_FILE:imcli>
            DEPENDS imcli)
