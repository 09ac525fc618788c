# The test plug-ins: TestPlugin.cpp built once per behaviour into a library
# of its own, found by the tests in TRUNEL_VST_TEST_PLUGIN_DIR.
get_target_property(vst_test_sources ${TRUNEL_TEST_TARGET} SOURCES)
list(FILTER vst_test_sources EXCLUDE REGEX "/TestPlugin\\.cpp$")
set_property(TARGET ${TRUNEL_TEST_TARGET} PROPERTY SOURCES ${vst_test_sources})
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE trunel_plugins)

set(vst_test_plugins
  Gain:1 Recorder:2 FaultNullWrite:3 FaultThrow:4 FaultDivide:5 NoEntry:6 BothEntries:7 NullRecord:8
  WrongMagic:9 ManyParameters:10 Speakers:11 MainOnly:12 MidiEcho:13 MidiSink:14 Automation:15
  Programs:16 OddNames:17 TimeJournal:18 ProcessThrow:19 ProcessNullWrite:20 ParameterList:21 Biquad:22 Chunk:23
  IOChange:24 ConstructorFault:25 Editor:26 ProcessAbort:27 ProcessNotANumber:28
  ProcessHang:29 ThreadFault:30)
foreach(entry ${vst_test_plugins})
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 plugin)
  list(GET parts 1 kind)
  set(plugin_target trunel_vst_test_${plugin})
  add_library(${plugin_target} MODULE ${CMAKE_CURRENT_LIST_DIR}/TestPlugin.cpp ${CMAKE_SOURCE_DIR}/src/plugins/vst2/Vst2Abi.cpp)
  target_include_directories(${plugin_target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(${plugin_target} PRIVATE TEST_PLUGIN_KIND=${kind})
  # The faults are the point: the undefined-behaviour checks would stop them.
  if(TRUNEL_SANITIZE)
    target_compile_options(${plugin_target} PRIVATE -fno-sanitize=undefined)
  endif()
  set_target_properties(${plugin_target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${plugin}
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/vst_test_plugins)
  add_dependencies(${TRUNEL_TEST_TARGET} ${plugin_target})
endforeach()
# The editor plug-in draws its view with Xlib.
target_link_libraries(trunel_vst_test_Editor PRIVATE X11)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE
  TRUNEL_VST_TEST_PLUGIN_DIR="${CMAKE_CURRENT_BINARY_DIR}/vst_test_plugins"
  TRUNEL_VST_TEST_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}")
# The fault guard's handlers must see the faults before the address checker
# does; the Debian plug-ins' own leaks are not ours.
set(TRUNEL_TEST_PROPERTIES ENVIRONMENT
  "ASAN_OPTIONS=allow_user_segv_handler=1:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/system-plugins.supp")
