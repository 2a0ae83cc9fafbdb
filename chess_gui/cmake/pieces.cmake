# Stages the piece sets into the resource tree beside the executables, so a
# build tree finds them where an installed program does.
set(MAROVANT_PIECE_SETS pieces pieces_merida pieces_alpha pieces_cardinal)
set(piece_stamps)
foreach(set ${MAROVANT_PIECE_SETS})
  file(GLOB piece_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/${set}/*)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${set}.staged)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MAROVANT_RESOURCE_DIR}/chess_gui/resources/${set}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${piece_files} ${MAROVANT_RESOURCE_DIR}/chess_gui/resources/${set}/
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${piece_files}
    COMMENT "Staging piece set ${set}")
  list(APPEND piece_stamps ${stamp})
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/resources/${set}
          DESTINATION ${CMAKE_INSTALL_BINDIR}/chess_gui/resources)
endforeach()
add_custom_target(stage_pieces ALL DEPENDS ${piece_stamps})
add_dependencies(gui_widgets stage_pieces)
