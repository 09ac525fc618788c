# The benchmarks that read patch documents find the schema in the source
# tree's "layouts" folder.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/LoadedPatchMemoryBench.cpp
                            ${CMAKE_CURRENT_SOURCE_DIR}/LoadedWorkersBench.cpp
                            ${CMAKE_CURRENT_SOURCE_DIR}/PatchFloorBench.cpp
                            PROPERTIES COMPILE_DEFINITIONS TRUNEL_BENCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
