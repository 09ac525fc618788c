# The module plug-in benchmark hosts the test plug-in's biquad, built here
# from the tests' source.
add_library(trunel_bench_module_biquad MODULE ${PROJECT_SOURCE_DIR}/tests/plugins/module/plugins/TestModulePlugin.cpp)
target_include_directories(trunel_bench_module_biquad PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(trunel_bench_module_biquad PRIVATE TEST_PLUGIN_KIND=2)
set_target_properties(trunel_bench_module_biquad PROPERTIES
  PREFIX "" OUTPUT_NAME Biquad CXX_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/module_plugins)
add_dependencies(trunel_bench trunel_bench_module_biquad)
target_link_libraries(trunel_bench PRIVATE trunel_plugins)
target_compile_definitions(trunel_bench PRIVATE
  TRUNEL_BENCH_BIQUAD_PLUGIN="${CMAKE_CURRENT_BINARY_DIR}/module_plugins/Biquad.so")
