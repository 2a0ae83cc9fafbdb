/*
 * Checks perft leaf counts at depths 1 to 3 against the shared reference suite and two extra
 * positions, and that counting leaves the position as it found it. It also checks that the
 * built-in benchmark table agrees with the suite, and that a divide asked to go deeper than the
 * remaining undo room is cut short.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/standard_positions.h"
#include "movegen.h"
#include "perft.h"

namespace {

Position setup(const std::string& fen) {
    Position pos;
    parse_fen(pos, fen);
    return pos;
}

struct PerftCase {
    const char* fen;
    std::uint64_t counts[3];  // depths 1 to 3
};

// Copies the first three reference counts of a suite position, for depths 1 to 3.
PerftCase first_three(const test_positions::PerftPosition& p) { return {p.fen, {p.nodes[0], p.nodes[1], p.nodes[2]}}; }

const PerftCase PERFT_CASES[] = {
    first_three(test_positions::PERFT_START),
    first_three(test_positions::PERFT_KIWIPETE),
    first_three(test_positions::PERFT_POSITION_3),
    first_three(test_positions::PERFT_POSITION_4),
    first_three(test_positions::PERFT_POSITION_5),
    first_three(test_positions::PERFT_POSITION_6),
    first_three(test_positions::PERFT_POSITION_6_BLACK_A3),
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {26, 568, 13744}},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", {5, 25, 170}},
};

TEST(Perft, CountsLeavesAndLeavesThePositionAlone) {
    for (const PerftCase& c : PERFT_CASES) {
        Position pos = setup(c.fen);
        const U64 key = pos.key;
        for (int depth = 1; depth <= 3; ++depth) EXPECT_EQ(c.counts[depth - 1], perft(pos, depth)) << c.fen << " " << depth;
        // After all three depths the key and the undo history length must be what set-up left.
        EXPECT_EQ(key, pos.key);
        EXPECT_EQ(0, pos.hist);
    }
    Position pos = setup(START_FEN);
    // Depth 0 counts the root itself as a single leaf.
    EXPECT_EQ(1u, perft(pos, 0));
}

TEST(Perft, BuiltinTableMatchesTheSuitePositions) {
    using namespace test_positions;
    const PerftPosition* const suite[] = {&PERFT_START,      &PERFT_KIWIPETE,   &PERFT_POSITION_3,
                                          &PERFT_POSITION_4, &PERFT_POSITION_5, &PERFT_POSITION_6_BLACK_A3};
    // The six built-in entries map in order onto the suite array, and each entry's expected count
    // must equal the suite count at its suite_depth.
    ASSERT_EQ(6, BUILTIN_POSITION_COUNT);
    for (int i = 0; i < BUILTIN_POSITION_COUNT; ++i) {
        const BuiltinPosition& b = BUILTIN_POSITIONS[i];
        EXPECT_STREQ(suite[i]->fen, b.fen) << b.label;
        EXPECT_EQ(suite[i]->nodes[b.suite_depth - 1], b.expected) << b.label;
    }
    // The sixth entry stands for position 6 at depth 5, taken from the Black-a3 variant in the
    // suite array.
    EXPECT_STREQ("pos6 depth 5", BUILTIN_POSITIONS[5].label);
}

}  // namespace

namespace {

// A divide deeper than the undo stack has room for is cut to what fits.
TEST(Perft, DivideNeverRunsPastTheUndoStack) {
    static Position pos;
    parse_fen(pos, START_FEN);
    // 6 to 21 is g1 to f3 and 62 to 45 is g8 to f6; the four plies bring both knights home again.
    const Move shuffle[4] = {make_move_code(6, 21, QUIET), make_move_code(62, 45, QUIET), make_move_code(21, 6, QUIET),
                             make_move_code(45, 62, QUIET)};
    // This leaves exactly four free undo slots, and the position is the start position again
    // whenever the ply count is a multiple of four.
    for (int i = 0; i < UNDO_CAPACITY - 4; ++i) make_move(pos, shuffle[i % 4]);
    ASSERT_EQ(UNDO_CAPACITY - 4, pos.hist);
    testing::internal::CaptureStdout();
    perft_divide(pos, 6);
    const std::string out = testing::internal::GetCapturedStdout();
    // The depth-6 request is cut to the four plies that fit, so the total must be the start
    // position's depth-4 count.
    EXPECT_NE(std::string::npos, out.find("\nTotal: 197281\n")) << out;  // depth 4
    // Divide must leave the history length as it was.
    EXPECT_EQ(UNDO_CAPACITY - 4, pos.hist);
}

}  // namespace
