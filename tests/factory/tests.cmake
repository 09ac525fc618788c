# Module plug-in libraries for the plug-in factory tests. The tests copy them
# into a plug-ins folder of their own; they find them in TRUNEL_TEST_PLUGIN_DIR.
set(trunel_test_plugins ValidPlugin NoFillPlugin FailingPlugin EmptyPlugin)
foreach(plugin ${trunel_test_plugins})
  set(plugin_target trunel_test_${plugin})
  add_library(${plugin_target} MODULE ${CMAKE_CURRENT_LIST_DIR}/plugins/${plugin}.cpp)
  target_include_directories(${plugin_target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  set_target_properties(${plugin_target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${plugin}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/factory_test_plugins)
  add_dependencies(${TRUNEL_TEST_TARGET} ${plugin_target})
endforeach()
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE
  TRUNEL_TEST_PLUGIN_DIR="${CMAKE_CURRENT_BINARY_DIR}/factory_test_plugins")
