# The device library benchmark runs the test mixer against the program.
target_compile_definitions(trunel_bench PRIVATE
  TRUNEL_TEST_MIXER="$<TARGET_FILE:trunel_test_mixer>"
  TRUNEL_DEVICE_MODULE_PATH="$<TARGET_FILE:ZentorTrunelRewireDevice_x64>"
  TRUNEL_PROGRAM_DIR="$<TARGET_FILE_DIR:ZentorTrunel_x64>")
add_dependencies(trunel_bench trunel_test_mixer)
