#pragma once
// The file name Save PGN proposes for a game.
#include <QString>

#include "chesslib/game.h"

namespace pgn_file_name {

// "White-Black-year.pgn" from a game's tags: a player by the name before the comma of
// "Surname, Given", the year from the Date tag. Characters no file name may hold become
// "_"; a player or a year the tags lack is left out, and a game without any of them is
// "game.pgn".
QString for_game(const chess::Headers& headers);
// The file the game was read from, else its name by for_game.
QString proposal(const QString& source_file, const chess::Headers& headers);

}  // namespace pgn_file_name
