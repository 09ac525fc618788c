# The second audio-file library, which the program loads from its own folder
# at start-up (libKORM.so beside the executable). Plain C, the nine entry
# points only.
add_library(KORM SHARED ${CMAKE_SOURCE_DIR}/src/platform/korm/Korm.c)
target_include_directories(KORM PRIVATE ${CMAKE_SOURCE_DIR}/src)
set_target_properties(KORM PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} C_VISIBILITY_PRESET default)
add_dependencies(ZentorTrunel_x64 KORM)
