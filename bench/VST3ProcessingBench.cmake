# The stereo biquad bundle of the VST 3 module tests, built beside the
# benchmark program for the processing benchmark.
add_library(trunel_bench_vst3_biquad MODULE ${PROJECT_SOURCE_DIR}/tests/plugins/vst3/ModulePlugin3.cpp)
target_include_directories(trunel_bench_vst3_biquad PRIVATE ${PROJECT_SOURCE_DIR}/src)
set_target_properties(trunel_bench_vst3_biquad PROPERTIES
  PREFIX ""
  OUTPUT_NAME Biquad
  CXX_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/vst3_bench_bundles/Biquad.vst3/Contents/x86_64-linux)
add_dependencies(trunel_bench trunel_bench_vst3_biquad)
target_compile_definitions(trunel_bench PRIVATE
  TRUNEL_VST3_BIQUAD_BUNDLE="${CMAKE_CURRENT_BINARY_DIR}/vst3_bench_bundles/Biquad.vst3/Contents/x86_64-linux/Biquad.so")
