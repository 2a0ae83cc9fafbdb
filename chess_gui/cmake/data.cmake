# The shipped data files, built or copied into the resource tree beside the
# executables (and installed there).

# Debian's packaged sources: the Polyglot book (gnuchess-book) and the named
# opening lines (pgn-extract).
set(MAROVANT_BOOK_SOURCE /usr/share/games/gnuchess/book.bin CACHE FILEPATH "Polyglot book shipped as champions.bin")
set(MAROVANT_ECO_SOURCE /usr/share/pgn-extract/eco.pgn CACHE FILEPATH "PGN of named opening lines")
set(MAROVANT_CORPUS
  ${CMAKE_CURRENT_SOURCE_DIR}/data/corpus/historical_masters.pgn
  ${CMAKE_CURRENT_SOURCE_DIR}/data/corpus/famous_games.pgn)

set(staged_book ${MAROVANT_RESOURCE_DIR}/champions.bin)
set(staged_eco ${MAROVANT_RESOURCE_DIR}/chess_gui/eco_db.json)
set(staged_openings ${MAROVANT_RESOURCE_DIR}/chess_gui/data/openings.json)
set(staged_stats ${MAROVANT_RESOURCE_DIR}/chess_gui/data/opening_stats.db)
set(staged_data)

if(EXISTS ${MAROVANT_BOOK_SOURCE})
  add_custom_command(OUTPUT ${staged_book}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MAROVANT_BOOK_SOURCE} ${staged_book}
    DEPENDS ${MAROVANT_BOOK_SOURCE}
    COMMENT "Staging the opening book")
  list(APPEND staged_data ${staged_book})
  install(FILES ${staged_book} DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  message(WARNING "No opening book at ${MAROVANT_BOOK_SOURCE} (Debian package gnuchess-book): the GUI ships without one")
endif()

# The data tool (tools/datatool) is defined later; commands name it as a target.
if(EXISTS ${MAROVANT_ECO_SOURCE})
  add_custom_command(OUTPUT ${staged_eco} ${staged_openings}
    COMMAND datatool eco ${MAROVANT_ECO_SOURCE} ${staged_eco} ${staged_openings}
    DEPENDS datatool ${MAROVANT_ECO_SOURCE}
    COMMENT "Building the ECO table and the opening reference")
  list(APPEND staged_data ${staged_eco} ${staged_openings})
  install(FILES ${staged_eco} DESTINATION ${CMAKE_INSTALL_BINDIR}/chess_gui)
  install(FILES ${staged_openings} DESTINATION ${CMAKE_INSTALL_BINDIR}/chess_gui/data)
else()
  message(WARNING "No opening lines at ${MAROVANT_ECO_SOURCE} (Debian package pgn-extract): the GUI ships without ECO names")
endif()
add_custom_command(OUTPUT ${staged_stats}
  COMMAND datatool stats ${staged_stats} ${MAROVANT_CORPUS}
  DEPENDS datatool ${MAROVANT_CORPUS}
  COMMENT "Building the opening statistics")
list(APPEND staged_data ${staged_stats})
install(FILES ${staged_stats} DESTINATION ${CMAKE_INSTALL_BINDIR}/chess_gui/data)

# The rating test's data, made by tools/ratingtest and committed.
set(rating_data_source ${CMAKE_CURRENT_SOURCE_DIR}/data/vedozezidido.json)
set(staged_rating_data ${MAROVANT_RESOURCE_DIR}/chess_gui/data/vedozezidido.json)
add_custom_command(OUTPUT ${staged_rating_data}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${rating_data_source} ${staged_rating_data}
  DEPENDS ${rating_data_source}
  COMMENT "Staging the rating-test data")
list(APPEND staged_data ${staged_rating_data})
install(FILES ${staged_rating_data} DESTINATION ${CMAKE_INSTALL_BINDIR}/chess_gui/data)

# The shipped puzzle sets, made by tools/puzzlegen and committed (see the
# README beside them).
marovant_sources(MAROVANT_PUZZLE_SETS
  "data/puzzles/Chess Exercises for Beginners.pgn"
  "data/puzzles/Mates in Increasing Difficulty.pgn"
  "data/puzzles/Winning Sacrifices and Combinations.pgn")
foreach(source IN LISTS MAROVANT_PUZZLE_SETS)
  get_filename_component(set_file "${source}" NAME)
  set(staged "${MAROVANT_RESOURCE_DIR}/chess_gui/data/puzzles/${set_file}")
  add_custom_command(OUTPUT "${staged}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${source}" "${staged}"
    DEPENDS "${source}"
    COMMENT "Staging the puzzle set ${set_file}")
  list(APPEND staged_data "${staged}")
  install(FILES "${staged}" DESTINATION ${CMAKE_INSTALL_BINDIR}/chess_gui/data/puzzles)
endforeach()

add_custom_target(stage_data ALL DEPENDS ${staged_data})
# Everything that runs the GUI (the program and its tests) links gui_app, so
# the data is in place before any of them runs.
add_dependencies(gui_app stage_data)
