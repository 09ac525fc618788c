# The particle arpeggiator's scene lives in the GUI library.
if(TARGET trunel_gui)
  target_link_libraries(trunel_bench PRIVATE trunel_gui)
endif()
