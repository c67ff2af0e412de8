# The login page, splash and home shell: rules without widgets, then the pages.
qv_add_test(tst_login_rules SOURCES tst_login_rules.cpp login_shell_fakes.h LIBS qv_shell)
qv_add_test(tst_login_page SOURCES tst_login_page.cpp login_shell_fakes.h LIBS qv_shell)
qv_add_test(tst_home_shell SOURCES tst_home_shell.cpp login_shell_fakes.h LIBS qv_shell)
