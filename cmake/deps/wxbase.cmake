# The toolkit's base library (settings files). Only the non-GUI part: the core
# never links a display library. Its compile flags stay private to the layers
# of the core so that the GUI library can use the toolkit's full flags.
find_program(WX_CONFIG_EXECUTABLE wx-config REQUIRED)
execute_process(COMMAND ${WX_CONFIG_EXECUTABLE} --cxxflags base
  OUTPUT_VARIABLE TRUNEL_WXBASE_CXXFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WX_CONFIG_EXECUTABLE} --libs base
  OUTPUT_VARIABLE TRUNEL_WXBASE_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(TRUNEL_WXBASE_CXXFLAGS UNIX_COMMAND "${TRUNEL_WXBASE_CXXFLAGS}")
separate_arguments(TRUNEL_WXBASE_LIBS UNIX_COMMAND "${TRUNEL_WXBASE_LIBS}")
get_property(TRUNEL_LAYER_TARGETS GLOBAL PROPERTY TRUNEL_LAYERS)
foreach(layer ${TRUNEL_LAYER_TARGETS})
  target_compile_options(${layer} PRIVATE ${TRUNEL_WXBASE_CXXFLAGS})
endforeach()
target_link_libraries(trunel_core_libraries INTERFACE ${TRUNEL_WXBASE_LIBS})
