# The toolkit's GUI libraries, for the GUI library and what links it; the core
# layers never see them.
if(TARGET trunel_gui)
  execute_process(COMMAND ${WX_CONFIG_EXECUTABLE} --cxxflags core base
    OUTPUT_VARIABLE TRUNEL_WXGUI_CXXFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${WX_CONFIG_EXECUTABLE} --libs gl core base
    OUTPUT_VARIABLE TRUNEL_WXGUI_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(TRUNEL_WXGUI_CXXFLAGS UNIX_COMMAND "${TRUNEL_WXGUI_CXXFLAGS}")
  separate_arguments(TRUNEL_WXGUI_LIBS UNIX_COMMAND "${TRUNEL_WXGUI_LIBS}")
  target_compile_options(trunel_gui PUBLIC ${TRUNEL_WXGUI_CXXFLAGS})
  target_link_libraries(trunel_gui PUBLIC ${TRUNEL_WXGUI_LIBS})
endif()

# GDBus, which the toolkit links already: the main window's sleep watch.
if(TARGET trunel_gui)
  pkg_check_modules(TRUNEL_GIO REQUIRED IMPORTED_TARGET gio-2.0)
  target_link_libraries(trunel_app PRIVATE PkgConfig::TRUNEL_GIO)
endif()
