# The skins that come with the program go into the folder "Skins" beside it.
file(GLOB_RECURSE TRUNEL_SKIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Skins/*)
list(FILTER TRUNEL_SKIN_SOURCES EXCLUDE REGEX "\\.sh$")
set(TRUNEL_SKIN_OUTPUTS)
foreach(skin_file ${TRUNEL_SKIN_SOURCES})
  file(RELATIVE_PATH skin_relative ${CMAKE_SOURCE_DIR} ${skin_file})
  set(skin_output ${CMAKE_BINARY_DIR}/${skin_relative})
  add_custom_command(OUTPUT ${skin_output}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${skin_file} ${skin_output}
    DEPENDS ${skin_file}
    COMMENT "Copying ${skin_relative}")
  list(APPEND TRUNEL_SKIN_OUTPUTS ${skin_output})
endforeach()
add_custom_target(trunel_skins ALL DEPENDS ${TRUNEL_SKIN_OUTPUTS})
add_dependencies(ZentorTrunel_x64 trunel_skins)
