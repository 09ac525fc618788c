# Widgets and windows under the harness's own X server.
trunel_gui_test_program()
# The fake link library (rewire_mixer/tests.cmake), for the devices window over the mixer manager.
add_dependencies(${TRUNEL_TEST_TARGET} trunel_fake_link_good)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE TRUNEL_FAKE_LINK_GOOD="$<TARGET_FILE_DIR:trunel_fake_link_good>")
# The VST 3 test bundles (plugins/vst3/tests.cmake), for the VST 3 editor window.
add_dependencies(${TRUNEL_TEST_TARGET} trunel_vst3_module_Module)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE TRUNEL_VST3_TEST_BUNDLE_DIR="${CMAKE_CURRENT_BINARY_DIR}/vst3_test_bundles")
