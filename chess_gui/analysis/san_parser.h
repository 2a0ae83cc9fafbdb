#pragma once
// Reads a recorded move that may be SAN, castling written with zeros, or the
// from-to form of analysis logs ("Ng1-f3", "e7-e8Q", "0-0").
#include <optional>
#include <string_view>

#include "chesslib/board.h"

namespace analysis {

// The move the text names on this board, or nothing. Only the SAN step tests
// legality; castling and from-to moves come back unchecked (callers check them).
std::optional<chess::Move> parse_played_move(const chess::Board& board, std::string_view text);

}  // namespace analysis
