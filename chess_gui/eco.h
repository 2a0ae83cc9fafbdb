#pragma once
// ECO classification: the code and name of the longest run of a game's moves
// that the shipped ECO table (chess_gui/eco_db.json) knows.
#include "chesslib/board.h"

#include <QPair>
#include <QString>

#include <vector>

namespace eco {

// (code, name) of the longest listed prefix of the board's moves; two empty
// texts when nothing matches, when the board has no moves, when its game did
// not start from the standard position (its moves would name some other
// opening) and when the table cannot be read.
QPair<QString, QString> classify(const chess::Board& board);
// The same for moves played from the standard position (a game's main line).
QPair<QString, QString> classify_moves(const std::vector<chess::Move>& moves);

// Reads the table when it is not read yet; false when it cannot be read, so a
// caller that classifies many games for good can wait for a readable table.
bool table_ready();

// Why the table could not be read on the last attempt; empty once it is
// loaded. A failed load is tried again on the next classification.
QString load_error();
QString table_path();
// Drops the loaded table, so the next classification reads the file again
// (after the resource folder changed).
void forget_table();

}  // namespace eco
