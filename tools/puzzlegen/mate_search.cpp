/*
 * Proves mates by full-width search on the rules library. attacker_mates and defender_falls call
 * each other one ply apart, pushing and popping moves on one working board. count charges every
 * node against the budget and throws OutOfBudget. The public methods catch it and report
 * undecided. Each public method searches a copy of the board, because a throw leaves the copy with
 * moves still pushed.
 */
#include "mate_search.h"

#include <algorithm>

namespace mate_search {

void Search::count() {
    if (++nodes_ > budget_)
        throw OutOfBudget{};
}

// Checks first: they end the search soonest, and a last move must be one.
static std::vector<chess::Move> ordered_moves(const chess::Board& board, bool checks_only) {
    // When only checks are asked for, the quiet moves are dropped; with n = 1 only a checking move
    // can mate.
    std::vector<chess::Move> moves = board.legal_moves();
    std::vector<chess::Move> checks, others;
    for (const chess::Move& m : moves)
        (board.gives_check(m) ? checks : others).push_back(m);
    if (!checks_only)
        checks.insert(checks.end(), others.begin(), others.end());
    return checks;
}

bool Search::attacker_mates(chess::Board& board, int n) {
    for (const chess::Move& m : ordered_moves(board, n == 1)) {
        count();
        board.push_unchecked(m);
        // For n = 1 a move counts only if it mates at once; no deeper search is made.
        const bool mates = board.is_checkmate() || (n > 1 && defender_falls(board, n - 1));
        board.pop();
        if (mates)
            return true;
    }
    return false;
}

// The defender to move; true when every reply still allows mate within n.
bool Search::defender_falls(chess::Board& board, int n) {
    const std::vector<chess::Move> replies = board.legal_moves();
    // A defender with no legal move has fallen only if it is mated; stalemate counts as an escape.
    if (replies.empty())
        return board.is_checkmate();
    for (const chess::Move& r : replies) {
        count();
        board.push_unchecked(r);
        const bool mated = attacker_mates(board, n);
        board.pop();
        // One reply that escapes refutes the attacker's move, so the remaining replies are not
        // searched.
        if (!mated)
            return false;
    }
    return true;
}

std::optional<bool> Search::mates_within(const chess::Board& board, int n) {
    chess::Board work = board;
    try {
        return attacker_mates(work, n);
    } catch (const OutOfBudget&) {
        return std::nullopt;
    }
}

// Depths are tried in rising order, so the first success is the smallest. For a mate in 2, n = 1
// gives false and n = 2 gives true, so the result is 2. One undecided depth makes the whole answer
// undecided.
std::optional<int> Search::mate_distance(const chess::Board& board, int max_n) {
    for (int n = 1; n <= max_n; ++n) {
        const auto found = mates_within(board, n);
        if (!found)
            return std::nullopt;
        if (*found)
            return n;
    }
    return 0;
}

std::optional<std::vector<chess::Move>> Search::mating_moves(const chess::Board& board, int n) {
    std::vector<chess::Move> found;
    chess::Board work = board;
    try {
        // Unlike attacker_mates, this does not stop at the first mating move, so it returns every
        // mating move, in legal_moves order.
        for (const chess::Move& m : work.legal_moves()) {
            work.push_unchecked(m);
            const bool mates = work.is_checkmate() || (n > 1 && defender_falls(work, n - 1));
            work.pop();
            if (mates)
                found.push_back(m);
        }
    } catch (const OutOfBudget&) {
        return std::nullopt;
    }
    return found;
}

// Each reply is scored by the attacker's mate distance after it. Replies scoring 0 never replace
// best, so if no reply allows mate within n, the result is nullopt. For distances 1, 2, 2 the
// first reply with 2 is kept, because only a strictly greater distance replaces it.
std::optional<chess::Move> Search::longest_defence(const chess::Board& board, int n) {
    std::optional<chess::Move> best;
    int best_distance = 0;
    chess::Board work = board;
    for (const chess::Move& r : work.legal_moves()) {
        work.push_unchecked(r);
        const auto distance = mate_distance(work, n);
        work.pop();
        // A single undecided reply leaves the whole choice undecided.
        if (!distance)
            return std::nullopt;
        if (*distance > best_distance) {
            best_distance = *distance;
            best = r;
        }
    }
    return best;
}

}  // namespace mate_search
