# The program itself in this process: its application object, start-up and
# composition root, under an X server of its own, a private HOME and a JACK
# server of its own on the dummy driver; the harness (ProgramHarness.cpp)
# holds main and starts the program once for every test here.
pkg_check_modules(TRUNEL_JACK REQUIRED IMPORTED_TARGET jack)
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE trunel_gui_test_support PkgConfig::TRUNEL_JACK
                                                    PkgConfig::TRUNEL_LIBLO)
add_dependencies(${TRUNEL_TEST_TARGET} ZentorTrunel_x64)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE TRUNEL_PROGRAM="$<TARGET_FILE:ZentorTrunel_x64>")
# An X server, a real-time JACK server and an OSC port: run alone. The
# program starts once for many suites, as the harness means it to, in four
# processes at once: each mostly waits for the program and the servers, at
# about half a core (two at once left one of two cores idle).
# The longest suites start first, so that none ends the run alone.
set(TRUNEL_TEST_PROPERTIES RUN_SERIAL TRUE)
set(TRUNEL_SIDE_BY_SIDE 4)
set(TRUNEL_SIDE_BY_SIDE_FIRST "^((First|Second|Last)Third/ProgramEveryTypeRoundTrip|ProgramEveryEditor|ProgramEveryEditorManaged|ProgramPlugins|ProgramPatchUnderDialogs|ProgramPatchUnderCanvasDialogs|ProgramEditorPlaces|ProgramPluginWindows|ProgramPluginWindowsManaged)$")
# The rows that time how soon the program answers run alone, at the end.
set(TRUNEL_SIDE_BY_SIDE_ALONE "^ProgramEvents$")
# The test plug-ins the plug-in tests put into the program's plug-in folder.
if(TARGET trunel_vst_test_ProcessThrow)
  add_dependencies(${TRUNEL_TEST_TARGET} trunel_vst_test_ProcessThrow trunel_vst_test_Editor
                   trunel_vst_test_ProcessAbort trunel_vst_test_ProcessNotANumber trunel_vst_test_ProcessHang
                   trunel_vst_test_ThreadFault trunel_vst_test_Gain trunel_vst_test_Recorder trunel_vst_test_Speakers
                   trunel_vst_test_MainOnly trunel_vst_test_MidiEcho trunel_vst_test_MidiSink trunel_vst_test_Automation
                   trunel_vst_test_Programs trunel_vst_test_OddNames trunel_vst_test_TimeJournal
                   trunel_vst_test_ParameterList trunel_vst_test_Biquad trunel_vst_test_Chunk trunel_vst_test_IOChange)
endif()
if(TARGET trunel_vst3_test_Effect AND TARGET trunel_vst3_scan_subject)
  add_dependencies(${TRUNEL_TEST_TARGET} trunel_vst3_test_Effect trunel_vst3_module_Module trunel_vst3_test_FactoryNullWrite
                   trunel_vst3_scan_subject)
endif()
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE
  TRUNEL_VST_TEST_PLUGIN_DIR="${CMAKE_CURRENT_BINARY_DIR}/vst_test_plugins"
  TRUNEL_VST3_TEST_BUNDLE_DIR="${CMAKE_CURRENT_BINARY_DIR}/vst3_test_bundles"
  TRUNEL_VST3_SCAN_SUBJECT="${CMAKE_CURRENT_BINARY_DIR}/vst3_scan_subject/ScanSubject3.so")
# The Debian plug-ins' own leaks are not ours.
list(APPEND TRUNEL_TEST_PROPERTIES ENVIRONMENT
  "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../plugins/vst2/system-plugins.supp")
# The test link library (rewire_mixer/tests.cmake), put into the user's folder
# when the link devices' suite runs alone.
add_dependencies(${TRUNEL_TEST_TARGET} trunel_fake_link_good)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE
  TRUNEL_FAKE_LINK_LIBRARY="$<TARGET_FILE:trunel_fake_link_good>")
# Xlib's macros (None, Status, ...) would reach the files grouped after these.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/ProgramHarness.cpp ${CMAKE_CURRENT_LIST_DIR}/EditorWindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramPluginsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ProgramVST3EditorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenGrab.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
