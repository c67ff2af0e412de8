# The moments service client, its controller against the REST fake, and the
# development server's moments through the client.
qv_add_test(tst_moments_api SOURCES tst_moments_api.cpp LIBS qv_social qv_fakes)
qv_add_test(tst_moments_controller SOURCES tst_moments_controller.cpp LIBS qv_social qv_fakes)
qv_add_test(tst_devserver_moments SOURCES tst_devserver_moments.cpp LIBS qv_social qv_devserver_lib)
# The moments pages: tile geometry and labels, the feed, composer, notifications
# and friend panel against the REST fake, and the video check on generated clips.
qv_add_test(tst_moment_tile SOURCES tst_moment_tile.cpp LIBS qv_social)
qv_add_test(tst_moments_pages SOURCES tst_moments_pages.cpp LIBS qv_social qv_fakes)
qv_add_test(tst_moment_video_probe SOURCES tst_moment_video_probe.cpp LIBS qv_social PkgConfig::QV_FFMPEG)
