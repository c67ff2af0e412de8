qv_add_test(tst_imcli SOURCES imcli_test.cpp LIBS qv_fakes KEYRING)
target_compile_definitions(tst_imcli PRIVATE IMCLI_PATH="$<TARGET_FILE:imcli>")
add_dependencies(tst_imcli imcli)
