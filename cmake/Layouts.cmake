# The schema files of the documents and the default layout go into the folder "layouts" beside the
# program, where the readers look for them.
file(GLOB TRUNEL_LAYOUT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/layouts/*.xsd ${CMAKE_SOURCE_DIR}/layouts/*.trunel)
set(TRUNEL_LAYOUT_OUTPUTS)
foreach(layout ${TRUNEL_LAYOUT_SOURCES})
  get_filename_component(layout_name ${layout} NAME)
  set(layout_output ${CMAKE_BINARY_DIR}/layouts/${layout_name})
  add_custom_command(OUTPUT ${layout_output}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${layout} ${layout_output}
    DEPENDS ${layout}
    COMMENT "Copying ${layout_name} into layouts")
  list(APPEND TRUNEL_LAYOUT_OUTPUTS ${layout_output})
endforeach()
add_custom_target(trunel_layouts ALL DEPENDS ${TRUNEL_LAYOUT_OUTPUTS})
add_dependencies(ZentorTrunel_x64 trunel_layouts)
