# The VST 3 test bundles: TestPlugin3.cpp built once per behaviour into
# <Name>.vst3/Contents/x86_64-linux/<Name>.so below TRUNEL_VST3_TEST_BUNDLE_DIR.
get_target_property(vst3_test_sources ${TRUNEL_TEST_TARGET} SOURCES)
list(FILTER vst3_test_sources EXCLUDE REGEX "/(TestPlugin3|ModulePlugin3)\\.cpp$")
set_property(TARGET ${TRUNEL_TEST_TARGET} PROPERTY SOURCES ${vst3_test_sources})
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE trunel_plugins)

set(vst3_test_bundles
  Effect:1 EntryFalse:2 NoEntry:3 EntryNullWrite:4 EntryThrow:5 EntryDivide:6 ExitNullWrite:7 ExitThrow:8
  ExitDivide:9 FactoryNullWrite:10 FactoryThrow:11 FactoryDivide:12 Messenger:13)
set(vst3_bundle_dir ${CMAKE_CURRENT_BINARY_DIR}/vst3_test_bundles)
foreach(entry ${vst3_test_bundles})
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 bundle)
  list(GET parts 1 kind)
  set(bundle_target trunel_vst3_test_${bundle})
  add_library(${bundle_target} MODULE ${CMAKE_CURRENT_LIST_DIR}/TestPlugin3.cpp)
  target_include_directories(${bundle_target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(${bundle_target} PRIVATE TEST_PLUGIN_KIND=${kind} TEST_BUNDLE_NAME="${bundle}")
  # The faults are the point: the undefined-behaviour checks would stop them.
  if(TRUNEL_SANITIZE)
    target_compile_options(${bundle_target} PRIVATE -fno-sanitize=undefined)
  endif()
  set_target_properties(${bundle_target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${bundle}
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${vst3_bundle_dir}/${bundle}.vst3/Contents/x86_64-linux)
  add_dependencies(${TRUNEL_TEST_TARGET} ${bundle_target})
endforeach()

# The module's bundles: ModulePlugin3.cpp built once and copied into a bundle
# per shape (the library picks its shape by its own file name), and once
# more without "GetPluginFactory".
set(vst3_module_shapes
  Gain ThreadFault ProcessHang Buses Units Single Mapping Programs EventCounts Fault Recorder Biquad NullFactory NoComponent ComponentInitFails
  NoProcessor NullProcessor NoController ControllerInitFails HandlerFails Editor
  EditorFault-1 EditorFault-2 EditorFault-3 EditorFault-4 EditorFault-5 EditorFault-6 EditorFault-7 EditorFault-8
  EditorFault-9 EditorFault-10 EditorFault-11 EditorFault-12 EditorFault-13 EditorFault-14 EditorFault-15
  EditorFault-16 EditorFault-17 EditorFault-18 EditorFault-19)
foreach(variant Module NoFactory)
  set(module_target trunel_vst3_module_${variant})
  add_library(${module_target} MODULE ${CMAKE_CURRENT_LIST_DIR}/ModulePlugin3.cpp)
  target_include_directories(${module_target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  if(TRUNEL_SANITIZE)
    target_compile_options(${module_target} PRIVATE -fno-sanitize=undefined)
  endif()
  # The editor's view draws into the X window it is given.
  target_link_libraries(${module_target} PRIVATE X11)
  set_target_properties(${module_target} PROPERTIES PREFIX "" OUTPUT_NAME ${variant}
    CXX_VISIBILITY_PRESET hidden LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/vst3_module_build)
  add_dependencies(${TRUNEL_TEST_TARGET} ${module_target})
endforeach()
target_compile_definitions(trunel_vst3_module_NoFactory PRIVATE TEST_NO_FACTORY_EXPORT)
foreach(shape ${vst3_module_shapes})
  set(shape_dir ${vst3_bundle_dir}/${shape}.vst3/Contents/x86_64-linux)
  add_custom_command(TARGET trunel_vst3_module_Module POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${shape_dir}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:trunel_vst3_module_Module> ${shape_dir}/${shape}.so)
endforeach()
set(no_factory_dir ${vst3_bundle_dir}/NoFactory.vst3/Contents/x86_64-linux)
add_custom_command(TARGET trunel_vst3_module_NoFactory POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${no_factory_dir}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:trunel_vst3_module_NoFactory> ${no_factory_dir}/NoFactory.so)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE TRUNEL_VST3_TEST_BUNDLE_DIR="${vst3_bundle_dir}"
  TRUNEL_VST3_TEST_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}")
# The fault guard's handlers must see the faults before the address checker
# does; what a faulted bundle made is abandoned on purpose.
set(TRUNEL_TEST_PROPERTIES ENVIRONMENT
  "ASAN_OPTIONS=allow_user_segv_handler=1:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/faulted-bundles.supp")
