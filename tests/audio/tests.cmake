# The JACK client library: the tests record the ports of their own server.
pkg_check_modules(TRUNEL_JACK REQUIRED IMPORTED_TARGET jack)
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE PkgConfig::TRUNEL_JACK)
# Real-time audio through a server of their own: run alone, so that the
# other tests' worker threads do not take the cores from the server.
set(TRUNEL_TEST_PROPERTIES RUN_SERIAL TRUE)
