# The probe program the VST 3 factory runs for each library it scans, beside
# the program (the factory looks for it in the program's folder).
set(TRUNEL_VST3_PROBE_MAIN ${CMAKE_SOURCE_DIR}/src/plugins/vst3/probe/VST3ProbeMain.cpp)
get_target_property(plugins_sources trunel_plugins SOURCES)
list(REMOVE_ITEM plugins_sources ${TRUNEL_VST3_PROBE_MAIN})
set_property(TARGET trunel_plugins PROPERTY SOURCES ${plugins_sources})
add_executable(trunel-vst3-probe ${TRUNEL_VST3_PROBE_MAIN})
target_link_libraries(trunel-vst3-probe PRIVATE trunel_plugins)
set_target_properties(trunel-vst3-probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(ZentorTrunel_x64 trunel-vst3-probe)
