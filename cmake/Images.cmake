# The pictures that windows load by file name go into the folder "images"
# beside the program (imagePath).
file(GLOB TRUNEL_IMAGE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/images/*.gif ${CMAKE_SOURCE_DIR}/images/*.png)
set(TRUNEL_IMAGE_OUTPUTS)
foreach(image ${TRUNEL_IMAGE_SOURCES})
  get_filename_component(image_name ${image} NAME)
  set(image_output ${CMAKE_BINARY_DIR}/images/${image_name})
  add_custom_command(OUTPUT ${image_output}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${image} ${image_output}
    DEPENDS ${image}
    COMMENT "Copying ${image_name} into images")
  list(APPEND TRUNEL_IMAGE_OUTPUTS ${image_output})
endforeach()
add_custom_target(trunel_images ALL DEPENDS ${TRUNEL_IMAGE_OUTPUTS})
add_dependencies(ZentorTrunel_x64 trunel_images)
# The splash picture lies beside the program itself.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/splash.png
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/images/splash.png ${CMAKE_BINARY_DIR}/splash.png
  DEPENDS ${CMAKE_SOURCE_DIR}/images/splash.png
  COMMENT "Copying splash.png beside the program")
add_custom_target(trunel_splash ALL DEPENDS ${CMAKE_BINARY_DIR}/splash.png)
add_dependencies(ZentorTrunel_x64 trunel_splash)
