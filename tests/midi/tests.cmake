# The JACK client library: the tests run clients of their own server.
pkg_check_modules(TRUNEL_JACK REQUIRED IMPORTED_TARGET jack)
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE PkgConfig::TRUNEL_JACK)
# A JACK server of their own: run alone, like the audio tests.
set(TRUNEL_TEST_PROPERTIES RUN_SERIAL TRUE)
