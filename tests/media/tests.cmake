# The media tests run over an empty settings store, load the program's own
# second library and a test double of it in four variants, and share the
# process-wide streaming thread (so they run one program at a time).
target_sources(${TRUNEL_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/environment/EmptySettingsEnvironment.cpp)
set(korm_fake_dir ${CMAKE_CURRENT_BINARY_DIR}/korm_fakes)
foreach(variant "" _nolog _failopen _huge)
  add_library(KORM_fake${variant} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/media/fixtures/KormFake.c)
  target_include_directories(KORM_fake${variant} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  set_target_properties(KORM_fake${variant} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${korm_fake_dir})
  add_dependencies(${TRUNEL_TEST_TARGET} KORM_fake${variant})
endforeach()
target_compile_definitions(KORM_fake_nolog PRIVATE KORM_FAKE_NO_LOG_CALLBACK)
target_compile_definitions(KORM_fake_failopen PRIVATE KORM_FAKE_FAILING_OPEN)
target_compile_definitions(KORM_fake_huge PRIVATE KORM_FAKE_HUGE)
add_dependencies(${TRUNEL_TEST_TARGET} KORM)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE
  TRUNEL_KORM_FAKE_DIR="${korm_fake_dir}"
  TRUNEL_KORM_LIBRARY="$<TARGET_FILE:KORM>")
set(TRUNEL_TEST_PROPERTIES RUN_SERIAL TRUE)
