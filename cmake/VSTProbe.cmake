# The probe program the VST 2 factory runs for each library it scans, beside
# the program (the factory looks for it in the program's folder).
set(TRUNEL_VST_PROBE_MAIN ${CMAKE_SOURCE_DIR}/src/plugins/vst2/probe/VSTProbeMain.cpp)
get_target_property(plugins_sources trunel_plugins SOURCES)
list(REMOVE_ITEM plugins_sources ${TRUNEL_VST_PROBE_MAIN})
set_property(TARGET trunel_plugins PROPERTY SOURCES ${plugins_sources})
add_executable(trunel-vst-probe ${TRUNEL_VST_PROBE_MAIN})
target_link_libraries(trunel-vst-probe PRIVATE trunel_plugins)
set_target_properties(trunel-vst-probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(ZentorTrunel_x64 trunel-vst-probe)
# The program hosts the VST 2 plug-ins.
if(TARGET trunel_gui)
  target_link_libraries(trunel_app PUBLIC trunel_plugins)
endif()
