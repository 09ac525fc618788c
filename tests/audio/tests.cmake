# The JACK client library: the tests record the ports of their own server.
pkg_check_modules(TRUNEL_JACK REQUIRED IMPORTED_TARGET jack)
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE PkgConfig::TRUNEL_JACK)
