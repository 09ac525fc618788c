# The toolkit's base library (settings files). Only the non-GUI part: the core
# never links a display library. Its compile flags stay private to the core so
# that the GUI library can use the toolkit's full flags.
find_program(WX_CONFIG_EXECUTABLE wx-config REQUIRED)
execute_process(COMMAND ${WX_CONFIG_EXECUTABLE} --cxxflags base
  OUTPUT_VARIABLE TRUNEL_WXBASE_CXXFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WX_CONFIG_EXECUTABLE} --libs base
  OUTPUT_VARIABLE TRUNEL_WXBASE_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(TRUNEL_WXBASE_CXXFLAGS UNIX_COMMAND "${TRUNEL_WXBASE_CXXFLAGS}")
separate_arguments(TRUNEL_WXBASE_LIBS UNIX_COMMAND "${TRUNEL_WXBASE_LIBS}")
target_compile_options(trunel_core PRIVATE ${TRUNEL_WXBASE_CXXFLAGS})
target_link_libraries(trunel_core PUBLIC ${TRUNEL_WXBASE_LIBS})
