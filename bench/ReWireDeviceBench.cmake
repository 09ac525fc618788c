# The linked-device benchmark drives its own build of the fake link library
# (tests/rewire_mixer/fixtures), so that it builds without the tests.
add_library(trunel_bench_fake_link MODULE ${PROJECT_SOURCE_DIR}/tests/rewire_mixer/fixtures/FakeLinkLibrary.cpp)
target_include_directories(trunel_bench_fake_link PRIVATE ${PROJECT_SOURCE_DIR}/src)
set_target_properties(trunel_bench_fake_link PROPERTIES PREFIX "" OUTPUT_NAME ReWire CXX_VISIBILITY_PRESET hidden
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fake_link)
target_compile_definitions(trunel_bench PRIVATE TRUNEL_FAKE_LINK_FOLDER="${CMAKE_CURRENT_BINARY_DIR}/fake_link")
add_dependencies(trunel_bench trunel_bench_fake_link)
