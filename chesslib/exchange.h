// Static exchange evaluation: what a move wins or gives up on its target square when both
// sides go on capturing there, each with its least valuable piece and each free to stop.
// Pins and checks elsewhere on the board are not looked at.
#pragma once

#include "chesslib/board.h"

namespace chess {

// Material values of an exchange, in pawns: pawn 1, knight and bishop 3, rook 5, queen 9.
int exchange_value(PieceType type);

// Net material, in pawns, that the side to move wins with the legal `move` once the exchange
// it starts on the target square is played out; negative when the move gives material up.
// A promotion counts the new piece less the pawn; castling counts 0.
int static_exchange(const Board& board, const Move& move);

} // namespace chess
