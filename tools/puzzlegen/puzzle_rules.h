#pragma once
// What the engine's two best lines must show for the solver's move to be the
// puzzle's one answer, and what makes a first move a sacrifice. Kept apart
// from the engine so that the rules are tested on plain scores.
#include "engine_lines.h"

#include "chesslib/board.h"

#include <optional>
#include <string>
#include <vector>

namespace puzzle_rules {

// The best line must win at least this much (a mate always does).
inline constexpr double MIN_WIN_PAWNS = 2.0;
// A second line closer than this to the best is a second answer.
inline constexpr double MIN_GAP_PAWNS = 1.5;
// When both lines win this much, either wins the game: two answers.
inline constexpr double BOTH_WIN_PAWNS = 3.0;

// Why the best line's move is not the one answer of the position, or nullopt
// when it is. `lines` are the engine's lines, best first, two asked for; a
// position with one legal move has one. A move that mates at once stands alone unless another
// also mates at once; otherwise any other mate, a second line within
// MIN_GAP_PAWNS, or both lines at BOTH_WIN_PAWNS or more are a second answer.
// A mate is a mate here, not a large number of pawns: a mate in 6 beside a
// mate in 8 is two answers.
std::optional<std::string> second_answer(const std::vector<EngineLine>& lines);

// Why `stored` is not the answer of `board` by the engine's `lines`: not the
// best line's move, or the best line has a second answer; nullopt when it is.
std::optional<std::string> flaw_of(const chess::Board& board, const chess::Move& stored,
                                   const std::vector<EngineLine>& lines);

// Whether the legal `move` gives material up by the exchange it starts on its
// target square. What the opponent takes elsewhere in reply does not count,
// so a piece that is lost anyway and captures on its way out leaves a quiet
// move a quiet move.
bool gives_up_material(const chess::Board& board, const chess::Move& move);

}  // namespace puzzle_rules
