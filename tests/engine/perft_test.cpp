#include <gtest/gtest.h>

#include <string>

#include "movegen.h"
#include "perft.h"

namespace {

Position setup(const std::string& fen) {
    Position pos;
    parse_fen(pos, fen);
    return pos;
}

const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

struct PerftCase {
    const char* fen;
    std::uint64_t counts[3];  // depths 1 to 3
};

const PerftCase PERFT_CASES[] = {
    {START_FEN, {20, 400, 8902}},
    {KIWIPETE, {48, 2039, 97862}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/p1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", {47, 2165, 95259}},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {26, 568, 13744}},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", {5, 25, 170}},
};

TEST(Perft, CountsLeavesAndLeavesThePositionAlone) {
    for (const PerftCase& c : PERFT_CASES) {
        Position pos = setup(c.fen);
        const U64 key = pos.key;
        for (int depth = 1; depth <= 3; ++depth) EXPECT_EQ(c.counts[depth - 1], perft(pos, depth)) << c.fen << " " << depth;
        EXPECT_EQ(key, pos.key);
        EXPECT_EQ(0, pos.hist);
    }
    Position pos = setup(START_FEN);
    EXPECT_EQ(1u, perft(pos, 0));
}

TEST(Perft, BuiltinTableMatchesTheSuitePositions) {
    ASSERT_EQ(6, BUILTIN_POSITION_COUNT);
    EXPECT_STREQ(START_FEN, BUILTIN_POSITIONS[0].fen);
    EXPECT_EQ(4865609u, BUILTIN_POSITIONS[0].expected);
    EXPECT_STREQ("pos6 depth 5", BUILTIN_POSITIONS[5].label);
}

}  // namespace

namespace {

// A divide deeper than the undo stack has room for is cut to what fits.
TEST(Perft, DivideNeverRunsPastTheUndoStack) {
    static Position pos;
    parse_fen(pos, START_FEN);
    const Move shuffle[4] = {make_move_code(6, 21, QUIET), make_move_code(62, 45, QUIET), make_move_code(21, 6, QUIET),
                             make_move_code(45, 62, QUIET)};
    for (int i = 0; i < UNDO_CAPACITY - 4; ++i) make_move(pos, shuffle[i % 4]);
    ASSERT_EQ(UNDO_CAPACITY - 4, pos.hist);
    testing::internal::CaptureStdout();
    perft_divide(pos, 6);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("\nTotal: 197281\n")) << out;  // depth 4
    EXPECT_EQ(UNDO_CAPACITY - 4, pos.hist);
}

}  // namespace
