# The probe program and the library the scan tests copy into their folders
# (ScanSubject3.cpp, each copy read from a settings file beside it).
get_target_property(vst3_factory_test_sources ${TRUNEL_TEST_TARGET} SOURCES)
list(FILTER vst3_factory_test_sources EXCLUDE REGEX "/ScanSubject3\\.cpp$")
set_property(TARGET ${TRUNEL_TEST_TARGET} PROPERTY SOURCES ${vst3_factory_test_sources})
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE trunel_plugins)

add_library(trunel_vst3_scan_subject MODULE ${CMAKE_CURRENT_LIST_DIR}/ScanSubject3.cpp)
target_include_directories(trunel_vst3_scan_subject PRIVATE ${CMAKE_SOURCE_DIR}/src)
# The faults are the point: the undefined-behaviour checks would stop them.
if(TRUNEL_SANITIZE)
  target_compile_options(trunel_vst3_scan_subject PRIVATE -fno-sanitize=undefined)
endif()
set_target_properties(trunel_vst3_scan_subject PROPERTIES
  PREFIX ""
  OUTPUT_NAME ScanSubject3
  CXX_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/vst3_scan_subject)
add_dependencies(${TRUNEL_TEST_TARGET} trunel_vst3_scan_subject trunel-vst3-probe)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE
  TRUNEL_VST3_PROBE_PROGRAM="$<TARGET_FILE:trunel-vst3-probe>"
  TRUNEL_VST3_SCAN_SUBJECT="$<TARGET_FILE:trunel_vst3_scan_subject>")
