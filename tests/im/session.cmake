# A window's session services (start-up, sign-out, the badge, other windows) and
# each service against the fakes, with secure storage in the test keyring.
qv_add_test(tst_session_services SOURCES tst_session_services.cpp session_harness.h
            LIBS qv_session qv_fakes KEYRING)
qv_add_test(tst_im_token_service SOURCES tst_im_token_service.cpp session_harness.h
            LIBS qv_session qv_fakes KEYRING)
qv_add_test(tst_email_sign_in_service SOURCES tst_email_sign_in_service.cpp session_harness.h LIBS qv_session qv_fakes KEYRING)
qv_add_test(tst_receive_service SOURCES tst_receive_service.cpp session_harness.h LIBS qv_session qv_fakes KEYRING)
qv_add_test(tst_conversation_service SOURCES tst_conversation_service.cpp session_harness.h
            LIBS qv_session qv_fakes KEYRING)
qv_add_test(tst_companion_device_service SOURCES tst_companion_device_service.cpp session_harness.h
            LIBS qv_session qv_fakes KEYRING)
qv_add_test(tst_call_record_service SOURCES tst_call_record_service.cpp session_harness.h
            LIBS qv_session qv_fakes KEYRING)
qv_add_test(tst_session_records SOURCES tst_session_records.cpp session_harness.h LIBS qv_session qv_fakes KEYRING)
qv_add_test(tst_im_link_service SOURCES tst_im_link_service.cpp session_harness.h LIBS qv_session qv_fakes KEYRING)
qv_add_test(tst_message_service SOURCES tst_message_service.cpp session_harness.h LIBS qv_session qv_fakes KEYRING)
qv_add_test(tst_revoke_service SOURCES tst_revoke_service.cpp session_harness.h LIBS qv_session qv_fakes KEYRING)
qv_add_test(tst_roster_service SOURCES tst_roster_service.cpp session_harness.h LIBS qv_session qv_fakes KEYRING)
