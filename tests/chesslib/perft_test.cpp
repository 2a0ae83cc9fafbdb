// Move generation checked by counting leaf nodes of the standard test positions.
#include "chesslib/board.h"
#include "chesslib/perft.h"
#include "common/standard_positions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace test_positions;

// The same count walked with Board::push and Board::pop, checking that each pop gives back
// the exact position (FEN with every stored field) it started from.
std::uint64_t perft_by_push_pop(chess::Board& b, int depth) {
    if (depth == 0) return 1;
    std::uint64_t n = 0;
    const std::string before = b.fen(chess::EpField::Always);
    for (const auto& m : b.legal_moves()) {
        b.push(m);
        n += perft_by_push_pop(b, depth - 1);
        b.pop();
        EXPECT_EQ(b.fen(chess::EpField::Always), before) << m.uci();
    }
    return n;
}

struct PerftCase {
    const char* name;
    const char* fen;
    int depth;
    std::uint64_t nodes;
};

PerftCase at_depth(const PerftPosition& p, int depth) { return {p.name, p.fen, depth, p.nodes[depth - 1]}; }

// Depths chosen so the whole table runs in well under a second.
const PerftCase kCases[] = {
    at_depth(PERFT_START, 4),
    at_depth(PERFT_KIWIPETE, 3),
    at_depth(PERFT_POSITION_3, 5),
    at_depth(PERFT_POSITION_4, 4),
    {"position 4 mirrored", "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4, 422333},
    at_depth(PERFT_POSITION_5, 3),
    at_depth(PERFT_POSITION_6, 3),
};

TEST(Perft, StandardPositionsAtLowDepth) {
    for (const auto& c : kCases) {
        auto b = chess::Board::from_fen(c.fen);
        ASSERT_TRUE(b) << c.name;
        EXPECT_EQ(chess::perft(*b, c.depth), c.nodes) << c.name;
    }
}

TEST(Perft, PushAndPopWalkTheSameTree) {
    for (const auto& c : kCases) {
        auto b = chess::Board::from_fen(c.fen);
        ASSERT_TRUE(b) << c.name;
        EXPECT_EQ(perft_by_push_pop(*b, 2), chess::perft(*b, 2)) << c.name;
        EXPECT_TRUE(b->move_stack().empty()) << c.name;
    }
}

// The deep counts take minutes; run them with MAROVANT_SLOW_TESTS=1.
TEST(Perft, DeepCountsWhenAskedFor) {
    if (!std::getenv("MAROVANT_SLOW_TESTS")) GTEST_SKIP() << "set MAROVANT_SLOW_TESTS=1 for the deep perft counts";
    const PerftCase deep[] = {
        at_depth(PERFT_START, 6),      at_depth(PERFT_KIWIPETE, 5),           at_depth(PERFT_POSITION_3, 7),
        at_depth(PERFT_POSITION_4, 5), at_depth(PERFT_POSITION_5, 5),         at_depth(PERFT_POSITION_6, 5),
        at_depth(PERFT_POSITION_6_BLACK_A3, 5),
    };
    for (const auto& c : deep) {
        auto b = chess::Board::from_fen(c.fen);
        ASSERT_TRUE(b) << c.name;
        EXPECT_EQ(chess::perft(*b, c.depth), c.nodes) << c.name;
    }
}

} // namespace
