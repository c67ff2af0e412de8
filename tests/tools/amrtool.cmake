qv_add_test(tst_amrtool SOURCES amrtool_test.cpp
            ENV AMRTOOL_PATH=$<TARGET_FILE:amrtool>
            DEPENDS amrtool)
