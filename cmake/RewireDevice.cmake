# The device library a mixer loads: a module of its own sources and the
# toolkit-free link library (the host link and the private run-time folder),
# compiled again with hidden symbols. It links the C and C++ runtimes and
# pthreads only, and exports exactly the 16 entry points.
file(GLOB TRUNEL_REWIRE_DEVICE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/rewire_device/*.cpp)
file(GLOB TRUNEL_HOSTLINK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/hostlink/*.cpp)
set(TRUNEL_LINK_LIBRARY_SOURCES ${TRUNEL_HOSTLINK_SOURCES} ${CMAKE_SOURCE_DIR}/src/platform/paths/RuntimeFolder.cpp
                                ${CMAKE_SOURCE_DIR}/src/platform/paths/XdgPaths.cpp)

add_library(trunel_link_library STATIC ${TRUNEL_LINK_LIBRARY_SOURCES})
target_include_directories(trunel_link_library PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(trunel_link_library PUBLIC Threads::Threads)
set_target_properties(trunel_link_library PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_library(ZentorTrunelRewireDevice_x64 MODULE ${TRUNEL_REWIRE_DEVICE_SOURCES})
target_link_libraries(ZentorTrunelRewireDevice_x64 PRIVATE trunel_link_library)
set_target_properties(ZentorTrunelRewireDevice_x64 PROPERTIES
  PREFIX "" SUFFIX ".so"
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/rewire_device/exports.map)
target_compile_options(ZentorTrunelRewireDevice_x64 PRIVATE -fvisibility=hidden)
target_link_options(ZentorTrunelRewireDevice_x64 PRIVATE
  -Wl,--version-script=${CMAKE_SOURCE_DIR}/src/rewire_device/exports.map -Wl,--exclude-libs,ALL)

add_subdirectory(${CMAKE_SOURCE_DIR}/tools/test_mixer ${CMAKE_BINARY_DIR}/tools/test_mixer)
