# The canvas draws with OpenGL 1.x and GLU, its texts with FTGL, and finds
# its fonts through fontconfig; only the canvas layer (and what links it) links them.
if(TARGET trunel_gui)
  pkg_check_modules(TRUNEL_CANVAS REQUIRED IMPORTED_TARGET ftgl fontconfig gl glu x11)
  target_link_libraries(trunel_canvas PUBLIC PkgConfig::TRUNEL_CANVAS)
endif()
# The particle arpeggiator's view in the GUI library draws with OpenGL and GLU too.
if(TARGET trunel_gui)
  pkg_check_modules(TRUNEL_GUI_GL REQUIRED IMPORTED_TARGET gl glu)
  target_link_libraries(trunel_gui PUBLIC PkgConfig::TRUNEL_GUI_GL)
endif()
