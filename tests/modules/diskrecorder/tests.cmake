# Modules are made under an empty settings store of the program's own.
target_sources(${TRUNEL_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/environment/EmptySettingsEnvironment.cpp)
# A slow disk for the paths of one folder, preloaded into a child run of the program.
add_library(trunel_slow_disk SHARED ${CMAKE_CURRENT_SOURCE_DIR}/modules/diskrecorder/fixtures/SlowDisk.c)
target_link_libraries(trunel_slow_disk PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(${TRUNEL_TEST_TARGET} trunel_slow_disk)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE TRUNEL_SLOW_DISK_LIBRARY="$<TARGET_FILE:trunel_slow_disk>")
