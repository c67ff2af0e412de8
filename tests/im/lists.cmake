qv_add_test(tst_lists SOURCES tst_lists.cpp LIBS qv_im_lists)
