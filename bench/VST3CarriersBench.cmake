# The effect bundle of the VST 3 tests, built beside the benchmark program
# for the carriers benchmark.
add_library(trunel_bench_vst3_effect MODULE ${PROJECT_SOURCE_DIR}/tests/plugins/vst3/TestPlugin3.cpp)
target_include_directories(trunel_bench_vst3_effect PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(trunel_bench_vst3_effect PRIVATE TEST_PLUGIN_KIND=1 TEST_BUNDLE_NAME="Effect")
set_target_properties(trunel_bench_vst3_effect PROPERTIES
  PREFIX ""
  OUTPUT_NAME Effect
  CXX_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/vst3_bench_bundles/Effect.vst3/Contents/x86_64-linux)
add_dependencies(trunel_bench trunel_bench_vst3_effect)
target_compile_definitions(trunel_bench PRIVATE
  TRUNEL_VST3_BENCH_BUNDLE="${CMAKE_CURRENT_BINARY_DIR}/vst3_bench_bundles/Effect.vst3/Contents/x86_64-linux/Effect.so")
