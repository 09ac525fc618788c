# The help pages go into the folder "help" beside the program (Help > Content).
file(GLOB TRUNEL_HELP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/help/*.html ${CMAKE_SOURCE_DIR}/help/*.css)
set(TRUNEL_HELP_OUTPUTS)
foreach(page ${TRUNEL_HELP_SOURCES})
  get_filename_component(page_name ${page} NAME)
  set(page_output ${CMAKE_BINARY_DIR}/help/${page_name})
  add_custom_command(OUTPUT ${page_output}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page} ${page_output}
    DEPENDS ${page}
    COMMENT "Copying ${page_name} into help")
  list(APPEND TRUNEL_HELP_OUTPUTS ${page_output})
endforeach()
add_custom_target(trunel_help ALL DEPENDS ${TRUNEL_HELP_OUTPUTS})
add_dependencies(ZentorTrunel_x64 trunel_help)
