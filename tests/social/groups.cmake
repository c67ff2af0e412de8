# The group screens: their rules, the group service's requests and the
# information panel and its actions against the REST fake, the admin dialog,
# and the development server's group administration through the client's GroupApi.
qv_add_test(tst_group_rules SOURCES tst_group_rules.cpp LIBS qv_social)
qv_add_test(tst_group_service SOURCES tst_group_service.cpp fake_group_port.h LIBS qv_social qv_fakes)
qv_add_test(tst_group_info_panel SOURCES tst_group_info_panel.cpp fake_group_port.h LIBS qv_social qv_fakes)
qv_add_test(tst_devserver_groups SOURCES tst_devserver_groups.cpp LIBS qv_social qv_devserver_lib)
qv_add_test(tst_group_share SOURCES tst_group_share.cpp fake_group_port.h LIBS qv_social qv_fakes)
