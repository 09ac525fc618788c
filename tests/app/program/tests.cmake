# The program itself, started as a user starts it: under xvfb-run, with a
# JACK server of the test's own on its dummy driver and a private HOME.
pkg_check_modules(TRUNEL_JACK REQUIRED IMPORTED_TARGET jack)
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE PkgConfig::TRUNEL_JACK)
add_dependencies(${TRUNEL_TEST_TARGET} ZentorTrunel_x64)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE TRUNEL_PROGRAM="$<TARGET_FILE:ZentorTrunel_x64>"
                                                         TRUNEL_PROGRAM_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}")
# A real-time JACK server and an X server: run alone. Each test starts the
# program of its own, and mostly waits for it: three tests at a time, each
# in a process of its own, the longest first (the hot-plug row and two of
# the every-editor thirds, which keep a core busy each while they load).
set(TRUNEL_TEST_PROPERTIES RUN_SERIAL TRUE)
set(TRUNEL_SIDE_BY_SIDE 3)
set(TRUNEL_SIDE_BY_SIDE_EACH TEST)
set(TRUNEL_SIDE_BY_SIDE_FIRST "^(Thirds/ProgramEveryEditorOpen|ProgramMIDIHotPlug)$")
# A slow disk for one folder, preloaded into the program (modules/diskrecorder/fixtures).
add_dependencies(${TRUNEL_TEST_TARGET} trunel_slow_disk)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE TRUNEL_SLOW_DISK_LIBRARY="$<TARGET_FILE:trunel_slow_disk>")
# The fake link library (rewire_mixer/tests.cmake), put into the user's folder by a test.
add_dependencies(${TRUNEL_TEST_TARGET} trunel_fake_link_refuse3)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE
  TRUNEL_FAKE_LINK_REFUSING_MODULE="$<TARGET_FILE:trunel_fake_link_refuse3>")
# The misbehaving test plug-ins (plugins/vst2 and plugins/vst3 tests.cmake),
# put into the user's plug-in folders by a test.
add_dependencies(${TRUNEL_TEST_TARGET} trunel_vst_test_ProcessHang trunel_vst_test_ProcessAbort
                 trunel_vst_test_ThreadFault trunel_vst_test_ProcessNotANumber trunel_vst3_module_Module)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE
  TRUNEL_VST_TEST_PLUGIN_DIR="${CMAKE_CURRENT_BINARY_DIR}/vst_test_plugins"
  TRUNEL_VST3_TEST_BUNDLE_DIR="${CMAKE_CURRENT_BINARY_DIR}/vst3_test_bundles")
