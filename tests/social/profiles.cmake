# The profile screens: the avatar editor's geometry and cut, the friend
# service and the profile panels and dialogs over the REST fake and a
# scripted session, and the
# development server's roster through the client.
qv_add_test(tst_avatar_crop SOURCES tst_avatar_crop.cpp LIBS qv_social)
qv_add_test(tst_friend_service SOURCES tst_friend_service.cpp fake_profile_port.h LIBS qv_social qv_fakes)
qv_add_test(tst_profile_panels SOURCES tst_profile_panels.cpp fake_profile_port.h LIBS qv_social qv_fakes)
qv_add_test(tst_devserver_roster SOURCES tst_devserver_roster.cpp LIBS qv_im_api qv_devserver_lib)
