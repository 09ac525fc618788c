# The probe program and the plug-in the scan tests copy into their folders
# (ProbeSubject.cpp, one library read from a settings file beside each copy).
get_target_property(vst_factory_test_sources ${TRUNEL_TEST_TARGET} SOURCES)
list(FILTER vst_factory_test_sources EXCLUDE REGEX "/ProbeSubject\\.cpp$")
set_property(TARGET ${TRUNEL_TEST_TARGET} PROPERTY SOURCES ${vst_factory_test_sources})
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE trunel_plugins)

add_library(trunel_vst_probe_subject MODULE ${CMAKE_CURRENT_LIST_DIR}/ProbeSubject.cpp)
target_include_directories(trunel_vst_probe_subject PRIVATE ${CMAKE_SOURCE_DIR}/src)
# The faults are the point: the undefined-behaviour checks would stop them.
if(TRUNEL_SANITIZE)
  target_compile_options(trunel_vst_probe_subject PRIVATE -fno-sanitize=undefined)
endif()
set_target_properties(trunel_vst_probe_subject PROPERTIES
  PREFIX ""
  OUTPUT_NAME ProbeSubject
  CXX_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/vst_probe_subject)
add_dependencies(${TRUNEL_TEST_TARGET} trunel_vst_probe_subject trunel-vst-probe)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE
  TRUNEL_VST_PROBE_PROGRAM="$<TARGET_FILE:trunel-vst-probe>"
  TRUNEL_VST_PROBE_SUBJECT="$<TARGET_FILE:trunel_vst_probe_subject>")
# The Debian plug-ins loaded into the test program leak on their own.
set(TRUNEL_TEST_PROPERTIES ENVIRONMENT
  "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../vst2/system-plugins.supp")
