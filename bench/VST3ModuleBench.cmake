# The mapping bundle of the VST 3 module tests (one event bus of 16
# channels, 64 parameters, 8 programs), built beside the benchmark program.
add_library(trunel_bench_vst3_mapping MODULE ${PROJECT_SOURCE_DIR}/tests/plugins/vst3/ModulePlugin3.cpp)
target_include_directories(trunel_bench_vst3_mapping PRIVATE ${PROJECT_SOURCE_DIR}/src)
set_target_properties(trunel_bench_vst3_mapping PROPERTIES
  PREFIX ""
  OUTPUT_NAME Mapping
  CXX_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/vst3_bench_bundles/Mapping.vst3/Contents/x86_64-linux)
add_dependencies(trunel_bench trunel_bench_vst3_mapping)
target_compile_definitions(trunel_bench PRIVATE
  TRUNEL_VST3_MAPPING_BUNDLE="${CMAKE_CURRENT_BINARY_DIR}/vst3_bench_bundles/Mapping.vst3/Contents/x86_64-linux/Mapping.so")
