# Modules are made under an empty settings store of the program's own.
target_sources(${TRUNEL_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/environment/EmptySettingsEnvironment.cpp)
# The JACK client library: the clock tests run clients of their own server.
pkg_check_modules(TRUNEL_JACK REQUIRED IMPORTED_TARGET jack)
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE PkgConfig::TRUNEL_JACK)
# The clock tests run a JACK server of their own: alone, like the audio tests.
set(TRUNEL_SERIAL_SUITES "Jack")
