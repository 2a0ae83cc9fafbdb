# The program's icon (drawn at build time by our own tool, tools/iconmaker) and
# the user manual, staged next to the executables.
add_custom_command(OUTPUT ${MAROVANT_RESOURCE_DIR}/marovant.ico
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MAROVANT_RESOURCE_DIR}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:iconmaker> ${MAROVANT_RESOURCE_DIR}/marovant.ico
  DEPENDS iconmaker
  COMMENT "Drawing the program icon")
add_custom_target(app_icon ALL DEPENDS ${MAROVANT_RESOURCE_DIR}/marovant.ico)
install(FILES ${MAROVANT_RESOURCE_DIR}/marovant.ico DESTINATION ${CMAKE_INSTALL_BINDIR})

marovant_sources(MAROVANT_MANUAL ${CMAKE_SOURCE_DIR}/MAROVANT_MANUAL.md)
configure_file(${MAROVANT_MANUAL} ${MAROVANT_RESOURCE_DIR}/MAROVANT_MANUAL.md COPYONLY)
install(FILES ${MAROVANT_MANUAL} DESTINATION ${CMAKE_INSTALL_BINDIR})
