# Modules are made under an empty settings store of the program's own.
target_sources(${TRUNEL_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/environment/EmptySettingsEnvironment.cpp)
# The JACK client library: the clock tests run clients of their own server.
pkg_check_modules(TRUNEL_JACK REQUIRED IMPORTED_TARGET jack)
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE PkgConfig::TRUNEL_JACK)
# A JACK server of their own: run alone, like the audio tests.
set(TRUNEL_TEST_PROPERTIES RUN_SERIAL TRUE)
