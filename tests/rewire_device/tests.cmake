# The device library's code, linked in; the entry-point tests load the module itself.
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE trunel_rewire_device)
add_dependencies(${TRUNEL_TEST_TARGET} ZentorTrunelRewireDevice_x64)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE
  TRUNEL_DEVICE_MODULE="$<TARGET_FILE:ZentorTrunelRewireDevice_x64>")

# The test mixer against the real program, one run per scenario, each with
# folders and a link tag of its own (the program inherits the X server).
foreach(scenario tone size-max256 size-max300 size-256-then-128 size-1024-then-128 size-force100
                 size-always-adapter recover-audioinfo recover-kill recover-kill-ptfix recover-stop mixer-killed
                 start-stopped second-instance)
  add_test(NAME RewireDeviceMixer.${scenario}
    COMMAND xvfb-run -a $<TARGET_FILE:trunel_test_mixer> --module $<TARGET_FILE:ZentorTrunelRewireDevice_x64>
            --program-dir $<TARGET_FILE_DIR:ZentorTrunel_x64> --scenario ${scenario})
  set_tests_properties(RewireDeviceMixer.${scenario} PROPERTIES TIMEOUT 300)
endforeach()
add_dependencies(${TRUNEL_TEST_TARGET} trunel_test_mixer)
# The mixer killed while the program plays leaves no shared memory, no
# program and no folder behind.
add_test(NAME RewireDeviceMixer.killed-leaves-nothing
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/rewire_device/mixer_killed_test.py
          $<TARGET_FILE:trunel_test_mixer> $<TARGET_FILE:ZentorTrunelRewireDevice_x64>
          $<TARGET_FILE_DIR:ZentorTrunel_x64>)
set_tests_properties(RewireDeviceMixer.killed-leaves-nothing PROPERTIES TIMEOUT 300)

# The exported names: exactly the 16 entry points.
add_test(NAME RewireDeviceExports
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/rewire_device/check_exports.py
          $<TARGET_FILE:ZentorTrunelRewireDevice_x64>)
