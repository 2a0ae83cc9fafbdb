// Move-generation check: the number of leaf nodes of the legal-move tree to a depth.
#pragma once

#include "chesslib/board.h"

#include <cstdint>

namespace chess {

// Leaves of the legal-move tree `depth` plies below the board's position (1 at depth 0).
std::uint64_t perft(const Board& board, int depth);

} // namespace chess
