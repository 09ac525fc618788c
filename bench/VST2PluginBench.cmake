# The stereo biquad test plug-in of the VST 2 module tests, built beside
# the benchmark program for the VST 2 benchmark.
add_library(trunel_bench_vst_biquad MODULE ${PROJECT_SOURCE_DIR}/tests/plugins/vst2/TestPlugin.cpp
  ${PROJECT_SOURCE_DIR}/src/plugins/vst2/Vst2Abi.cpp)
target_include_directories(trunel_bench_vst_biquad PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(trunel_bench_vst_biquad PRIVATE TEST_PLUGIN_KIND=22)
set_target_properties(trunel_bench_vst_biquad PROPERTIES
  PREFIX ""
  OUTPUT_NAME Biquad
  CXX_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/vst_bench_plugins)
add_dependencies(trunel_bench trunel_bench_vst_biquad)
target_link_libraries(trunel_bench PRIVATE trunel_plugins)
target_compile_definitions(trunel_bench PRIVATE
  TRUNEL_VST_BENCH_PLUGIN="${CMAKE_CURRENT_BINARY_DIR}/vst_bench_plugins/Biquad.so")
