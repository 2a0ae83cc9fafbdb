#pragma once
// ECO classification: the code and name of the longest run of a game's moves
// that the shipped ECO table (chess_gui/eco_db.json) knows.
#include "chesslib/board.h"

#include <QPair>
#include <QString>

namespace eco {

// (code, name) of the longest listed prefix of the board's moves; two empty
// texts when nothing matches, when the board has no moves, when its game did
// not start from the standard position (its moves would name some other
// opening) and when the table cannot be read.
QPair<QString, QString> classify(const chess::Board& board);

// Why the table could not be read on the last attempt; empty once it is
// loaded. A failed load is tried again on the next classification.
QString load_error();
QString table_path();
// Drops the loaded table, so the next classification reads the file again
// (after the resource folder changed).
void forget_table();

}  // namespace eco
