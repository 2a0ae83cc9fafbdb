// The prober's move rules and its WDL, DTZ and root answers on real tables.
#include <gtest/gtest.h>

#include "attacks.h"
#include "tablebase_test_support.h"
#include "tb_probe.h"
#include "tb_registry.h"

namespace {

std::vector<std::string> texts(const TbPosition& p, TbMove* (*list)(const TbPosition&, TbMove*)) {
    TbMove moves[TB_MOVE_LIST];
    std::vector<std::string> out;
    for (TbMove* m = moves, *end = list(p, moves); m < end; ++m) out.push_back(tb_move_text(*m));
    return out;
}

TEST(TablebaseMoves, ListsFollowTheFixedOrder) {
    const struct { const char* fen; bool captures_only; std::vector<std::string> moves; } cases[] = {
        {"k7/8/8/3n4/4P3/8/8/K7 w", true, {"e4d5"}},
        {"k7/8/8/8/4P3/3n4/8/K7 w", true, {}},
        {"k7/8/8/8/3pP3/8/8/K7 b - e3", true, {"d4e3"}},
        // King, then pawn: en passant first, then the push.
        {"k7/8/8/8/3pP3/8/8/K7 b - e3", false, {"a8a7", "a8b7", "a8b8", "d4e3", "d4d3"}},
        // Promotions: queen, knight, rook, bishop for each target, targets ascending.
        {"1n5k/P7/8/8/8/8/8/K7 w", false,
         {"a1b1", "a1a2", "a1b2", "a7a8q", "a7a8n", "a7a8r", "a7a8b", "a7b8q", "a7b8n", "a7b8r", "a7b8b"}},
        // King, queen, rook, bishop, knight, pawn.
        {"7k/8/8/B7/8/R1n5/1K1P4/1NQ5 w", true, {"b2c3", "c1c3", "a3c3", "a5c3", "b1c3", "d2c3"}},
    };
    for (const auto& c : cases) {
        const TbPosition p = tb_from_fen(c.fen);
        EXPECT_EQ(texts(p, c.captures_only ? tb_list_captures : tb_list_moves), c.moves) << c.fen;
    }
}

TEST(TablebaseMoves, DoublePushSetsEnPassantOnlyWhenACaptureIsPossible) {
    const struct { const char* fen; int ep; } cases[] = {
        {"k7/8/8/8/3p4/8/4P3/K7 w", 20}, {"k7/8/8/8/5p2/8/4P3/K7 w", 20},
        {"k7/8/8/8/2p5/8/4P3/K7 w", 0},  {"k7/8/8/8/8/8/4P3/K7 w", 0},
        {"k7/8/8/8/3P4/8/4P3/K7 w", 0},  // a white pawn beside it cannot take
    };
    for (const auto& c : cases) {
        TbPosition child;
        ASSERT_TRUE(tb_play_move(child, tb_from_fen(c.fen), tb_make_move(12, 28))) << c.fen;
        EXPECT_EQ(child.ep, c.ep) << c.fen;
        EXPECT_EQ(child.rule50, 0);
    }
    // The capture itself removes the pawn behind the target square.
    TbPosition after;
    ASSERT_TRUE(tb_play_move(after, tb_from_fen("k7/8/8/8/3pP3/8/8/K7 b - e3"), tb_make_move(27, 20)));
    EXPECT_EQ(after.pawns, std::uint64_t(1) << 20);
    EXPECT_EQ(after.white, std::uint64_t(1));
}

TEST(TablebaseMoves, ValidityRefusesImpossiblePositions) {
    const struct { const char* fen; bool valid; } cases[] = {
        {"k7/8/8/8/8/8/4P3/K7 w", true},
        {"k3P3/8/8/8/8/8/8/K7 w", false},   // pawn on the last rank
        {"k7/8/8/8/8/8/8/K6K w", false},    // two white kings
        {"k7/8/8/8/8/8/8/8 w", false},      // no white king
        {"k7/R7/8/8/8/8/8/K7 w", false},    // the side not to move is in check
        {"kK6/8/8/8/8/8/8/8 w", false},     // kings side by side
    };
    for (const auto& c : cases) EXPECT_EQ(tb_position_valid(tb_from_fen(c.fen)), c.valid) << c.fen;
    TbPosition overlap = tb_from_fen("k7/8/8/8/8/8/8/KQ6 w");
    overlap.rooks |= overlap.queens;  // one square in two type boards
    EXPECT_FALSE(tb_position_valid(overlap));
}

class TablebaseProbe : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tablebases_present()) << "no Syzygy tables in " << tablebase_folder();
        syzygy_init(tablebase_folder());
    }
};

TEST_F(TablebaseProbe, WdlAndDtzOfKnownPositions) {
    const struct { const char* fen; int wdl; int success; int dtz; } cases[] = {
        {"8/8/8/4k3/8/8/8/4K3 w", 0, 1, 0},          // bare kings need no table
        {"k7/8/8/3r4/8/8/8/K2Q4 w", 2, 2, 1},        // Qxd5 wins outright
        {"k7/8/1K6/8/8/8/4P3/8 w", 2, 1, 1},         // any safe pawn push keeps the win
        {"7k/6Q1/6K1/8/8/8/8/8 b", -2, 1, -1},       // checkmated
        {"7k/5Q2/6K1/8/8/8/8/8 b", 0, 1, 0},         // stalemate
        {"k7/6Q1/1K6/8/8/8/8/8 w", 2, 1, 1},          // mate in one
        // The pawn's capture en passant is the win; without the right, e6 wins too.
        {"8/8/8/3pP3/8/8/8/K6k w - d6", 2, 2, 1},
        {"8/8/8/3pP3/8/8/8/K6k w", 2, 1, 1},
    };
    for (const auto& c : cases) {
        const TbPosition p = tb_from_fen(c.fen);
        int success;
        EXPECT_EQ(syzygy_probe_wdl(p, success), c.wdl) << c.fen;
        EXPECT_EQ(success, c.success) << c.fen;
        EXPECT_EQ(syzygy_probe_dtz(p, success), c.dtz) << c.fen;
        EXPECT_NE(success, 0) << c.fen;
    }
}

TEST_F(TablebaseProbe, RootMovesOfKnownPositions) {
    const struct { const char* fen; TbMove move; const char* why; } cases[] = {
        {"8/8/8/4k3/8/8/8/4K3 w", tb_make_move(4, 3), "bare kings: the first legal move"},
        {"k7/6Q1/1K6/8/8/8/8/8 w", tb_make_move(54, 48), "Qa7#, Qb7# and Qg8# all mate; a7 comes first"},
        {"8/8/8/3pP3/8/8/8/K6k w - d6", tb_make_move(36, 43), "en passant zeroes and wins"},
        {"8/8/8/3pP3/8/8/8/K6k w", tb_make_move(36, 44), "e6 zeroes and wins"},
        // Promoting to Q, R or B allows Rg2+ and Rxg8, and a king move lets
        // Rg2+ or Rc7 take the pawn; only the knight promotes with check.
        {"8/6P1/7k/8/6K1/8/2r5/8 w", tb_make_move(54, 62, TB_PROMOTE_KNIGHT), "only the knight draws"},
        {"7k/6Q1/6K1/8/8/8/8/8 b", TB_RESULT_CHECKMATE, "checkmated"},
        {"7k/5Q2/6K1/8/8/8/8/8 b", TB_RESULT_STALEMATE, "stalemated"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tb_move_text(syzygy_probe_root(tb_from_fen(c.fen))), tb_move_text(c.move)) << c.fen << ": " << c.why;
    int success;
    EXPECT_EQ(syzygy_probe_wdl(tb_from_fen("8/6P1/7k/8/6K1/8/2r5/8 w"), success), 0);
}

TEST_F(TablebaseProbe, DrawnRootPlaysAFixedDrawingMove) {
    for (const char* fen : {"8/8/3k4/8/8/3K4/R7/7r w", "8/8/3k4/8/8/3K4/R7/7r b"}) {
        const TbPosition p = tb_from_fen(fen);
        const TbMove m = syzygy_probe_root(p);
        ASSERT_NE(m, TB_RESULT_FAILED) << fen;
        EXPECT_EQ(syzygy_probe_root(p), m) << fen;
        TbPosition child;
        ASSERT_TRUE(tb_play_move(child, p, m));
        int success;
        EXPECT_EQ(syzygy_probe_wdl(child, success), 0) << fen << " " << tb_move_text(m);
    }
}

// Both sides follow the root move; the winner must mate without ever
// letting the win slip, well inside the fifty-move rule.
TEST_F(TablebaseProbe, RootMovesConvertTheWin) {
    for (const char* fen : {"8/8/8/8/8/2k5/8/KQ6 w", "4k3/8/8/8/8/8/8/R3K3 w", "8/8/8/3k4/8/8/8/KBN5 w",
                            "8/8/3k4/8/8/2r5/8/KQ6 w", "8/8/8/8/8/k7/4P3/4K3 w", "8/8/3k4/8/8/2r5/8/KQ6 b"}) {
        TbPosition p = tb_from_fen(fen);
        int success;
        const bool white_wins = syzygy_probe_wdl(p, success) == 2 ? p.turn : !p.turn;
        int ply = 0, since_zeroing = 0;
        for (; ply < 400; ++ply) {
            const int wdl = syzygy_probe_wdl(p, success);
            ASSERT_NE(success, 0) << fen << " ply " << ply;
            ASSERT_EQ(wdl, p.turn == white_wins ? 2 : -2) << fen << " ply " << ply;
            const TbMove m = syzygy_probe_root(p);
            if (m == TB_RESULT_CHECKMATE) break;
            ASSERT_LT(m, TB_RESULT_CHECKMATE) << fen << " ply " << ply;
            ASSERT_NE(m, TB_RESULT_FAILED) << fen << " ply " << ply;
            TbPosition next;
            ASSERT_TRUE(tb_play_move(next, p, m)) << fen << " " << tb_move_text(m);
            since_zeroing = next.rule50 ? since_zeroing + 1 : 0;
            ASSERT_LE(since_zeroing, 100) << fen;
            p = next;
        }
        EXPECT_TRUE(tb_in_check(p) && p.turn != white_wins) << fen << " ends in mate";
    }
}

}  // namespace
