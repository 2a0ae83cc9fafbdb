// Move generation checked by counting leaf nodes of the standard test positions.
#include "chesslib/board.h"
#include "chesslib/perft.h"
#include "standard_positions.h"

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

// Depths chosen so the whole table runs in well under a second.
const PerftCase kCases[] = {
    {"start", chess::STARTING_FEN, 4, 197281},
    {"kiwipete", KIWIPETE, 3, 97862},
    {"position 3", POSITION_3, 5, 674624},
    {"position 4", POSITION_4, 4, 422333},
    {"position 4 mirrored", "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4, 422333},
    {"position 5", POSITION_5, 3, 62379},
    {"position 6", POSITION_6, 3, 89890},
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
        {"start", chess::STARTING_FEN, 6, 119060324},
        {"kiwipete", KIWIPETE, 5, 193690690},
        {"position 3", POSITION_3, 7, 178633661},
        {"position 4", POSITION_4, 5, 15833292},
        {"position 5", POSITION_5, 5, 89941194},
        {"position 6", POSITION_6, 5, 164075551},
        {"position 6, black pawn on a3", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/p1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5, 180719404},
    };
    for (const auto& c : deep) {
        auto b = chess::Board::from_fen(c.fen);
        ASSERT_TRUE(b) << c.name;
        EXPECT_EQ(chess::perft(*b, c.depth), c.nodes) << c.name;
    }
}

} // namespace
