# Modules are made under an empty settings store of the program's own. The
# loopback tests run the real OSC server and client (the OSC layer) with
# oscsend and oscdump of liblo's tools, on free ports of 127.0.0.1.
target_sources(${TRUNEL_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/environment/EmptySettingsEnvironment.cpp)
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE trunel_osc)
