#pragma once
// An exhaustive mate search on the rules library, used to prove mate puzzles:
// whether the side to move mates within n moves, which of its moves do, and
// the defence that holds out longest. Every search has a node budget; a
// position that needs more is reported as undecided and left out.
#include "chesslib/board.h"

#include <optional>
#include <vector>

namespace mate_search {

class Search {
public:
    explicit Search(long long node_budget) : budget_(node_budget) {}

    // True when the side to move mates within n moves (n >= 1); nullopt when
    // the budget ran out.
    std::optional<bool> mates_within(const chess::Board& board, int n);
    // The smallest n <= max_n within which the side to move mates; 0 when it
    // does not; nullopt when undecided.
    std::optional<int> mate_distance(const chess::Board& board, int max_n);
    // The moves that mate within n; nullopt when undecided.
    std::optional<std::vector<chess::Move>> mating_moves(const chess::Board& board, int n);
    // With the defender to move in a position the attacker mates within n:
    // the reply after which the mate takes longest (first in move order among
    // equals). nullopt when undecided or when the defender has no move.
    std::optional<chess::Move> longest_defence(const chess::Board& board, int n);

    long long nodes() const { return nodes_; }

private:
    struct OutOfBudget {};
    bool attacker_mates(chess::Board& board, int n);
    bool defender_falls(chess::Board& board, int n);
    void count();

    long long budget_;
    long long nodes_ = 0;
};

}  // namespace mate_search
