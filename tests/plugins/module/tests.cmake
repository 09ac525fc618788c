# The module plug-in host's tests: the interface header compiled as C, the
# test plug-ins (plugins/TestModulePlugin.cpp built once per kind into a
# library of its own, found in TRUNEL_MODULE_TEST_PLUGIN_DIR) and the
# plug-in lister program (TRUNEL_PLUGIN_LISTER).
target_sources(${TRUNEL_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SDKHeaderC.c)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/SDKHeaderC.c PROPERTIES COMPILE_OPTIONS "-std=c11;-pedantic-errors")
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE trunel_plugins)

set(module_test_plugins
  Gain:1 Biquad:2 AllTypes:3 MIDIEcho:4 TransportSource:5 Follower:6 NoOutputs:7 RefusesInit:8
  NullInstance:9 State10:10 State0:11 Liar:12 CrashInFill:13 HangInFill:14 NoEntries:15
  Spectral:16)
foreach(entry ${module_test_plugins})
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 plugin)
  list(GET parts 1 kind)
  set(plugin_target trunel_module_test_${plugin})
  add_library(${plugin_target} MODULE ${CMAKE_CURRENT_LIST_DIR}/plugins/TestModulePlugin.cpp)
  target_include_directories(${plugin_target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(${plugin_target} PRIVATE TEST_PLUGIN_KIND=${kind})
  set_target_properties(${plugin_target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${plugin}
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/module_test_plugins)
  add_dependencies(${TRUNEL_TEST_TARGET} ${plugin_target})
endforeach()
add_dependencies(${TRUNEL_TEST_TARGET} trunel-plugin-lister)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE
  TRUNEL_MODULE_TEST_PLUGIN_DIR="${CMAKE_CURRENT_BINARY_DIR}/module_test_plugins"
  TRUNEL_PLUGIN_LISTER="$<TARGET_FILE:trunel-plugin-lister>")
