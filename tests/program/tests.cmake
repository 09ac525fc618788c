# The program itself in this process: its application object, start-up and
# composition root, under an X server of its own, a private HOME and a JACK
# server of its own on the dummy driver; the harness (ProgramHarness.cpp)
# holds main and starts the program once for every test here.
pkg_check_modules(TRUNEL_JACK REQUIRED IMPORTED_TARGET jack)
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE trunel_gui_test_support PkgConfig::TRUNEL_JACK
                                                    PkgConfig::TRUNEL_LIBLO)
add_dependencies(${TRUNEL_TEST_TARGET} ZentorTrunel_x64)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE TRUNEL_PROGRAM="$<TARGET_FILE:ZentorTrunel_x64>")
# An X server, a real-time JACK server and an OSC port: run alone.
set(TRUNEL_TEST_PROPERTIES RUN_SERIAL TRUE)
