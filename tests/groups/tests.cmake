# The group factory tests write their group files with the patch writer's fixture.
target_sources(${TRUNEL_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../serialization/PatchFixture.cpp
                                              ${CMAKE_CURRENT_LIST_DIR}/../serialization/PresetFixture.cpp)
target_include_directories(${TRUNEL_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../serialization)
