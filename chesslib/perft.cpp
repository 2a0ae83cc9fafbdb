/*
 * Counts the leaves of the legal-move tree by recursive generation. Each child position gets its
 * own copy of the state. At depth 1 the number of generated moves is returned without applying any
 * of them.
 */
#include "chesslib/perft.h"

#include "chesslib/position_ops.h"

namespace chess {
namespace {

std::uint64_t count(const detail::State& s, int depth) {
    detail::MoveList list;
    detail::generate_legal(s, list);
    if (depth == 1) return static_cast<std::uint64_t>(list.size);
    std::uint64_t n = 0;
    for (const Move& m : list) {
        detail::State next = s;
        detail::apply_move(next, m);
        n += count(next, depth - 1);
    }
    return n;
}

} // namespace

// Depth 0 or less gives 1, so count is only entered with depth 1 or more, and its recursion ends
// at 1.
std::uint64_t perft(const Board& board, int depth) { return depth <= 0 ? 1 : count(board.state(), depth); }

} // namespace chess
