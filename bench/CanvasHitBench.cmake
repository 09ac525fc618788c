# The canvas benchmark links the GUI library and reads the shipped default skin.
if(TARGET trunel_gui)
  target_link_libraries(trunel_bench PRIVATE trunel_canvas)
  target_compile_definitions(trunel_bench PRIVATE TRUNEL_BENCH_SKINS_BASE="${PROJECT_SOURCE_DIR}")
endif()
