# The device library's code, linked in; the entry-point tests load the module itself.
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE trunel_rewire_device)
add_dependencies(${TRUNEL_TEST_TARGET} ZentorTrunelRewireDevice_x64)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE
  TRUNEL_DEVICE_MODULE="$<TARGET_FILE:ZentorTrunelRewireDevice_x64>")
