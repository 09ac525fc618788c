# The generic panel benchmark runs the toolkit on an X server of its own.
if(TARGET trunel_gui)
  target_link_libraries(trunel_bench PRIVATE trunel_gui)
  target_sources(trunel_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/gui/XvfbServer.cpp)
  target_compile_definitions(trunel_bench PRIVATE TRUNEL_BENCH_GUI=1)
endif()
