// The engine side of the tablebases: filling the prober's position from the
// board, the search probe's conditions, and the root move and its lines.
#include <gtest/gtest.h>

#include "position_helpers.h"
#include "search.h"
#include "syzygy.h"
#include "tablebase_test_support.h"
#include "tb_probe.h"
#include "tb_registry.h"

namespace {

// Fixture for tests that need the real tables loaded through the UCI path setter; tests built on
// plain TEST run without it and rely on TearDown having cleared the prober.
class SyzygyGlue : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tablebases_present()) << "no Syzygy tables in " << tablebase_folder();
        // After this call the probe limit is expected to be 4, which
        // SearchProbeOnlyWhereTheRulesAllow checks before relying on it.
        uci_set_syzygy_path(tablebase_folder());
    }
    // Resets the prober with an empty path and zeroes tb_limit so no later test inherits loaded
    // tables or a nonzero probe limit.
    void TearDown() override {
        syzygy_init("");
        tb_limit = 0;
    }
};

TEST(SyzygyPosition, FillsEveryFieldFromTheBoard) {
    // The en-passant square d6 is square 43 (rank index 5 × 8 + file 3), and white to move gives
    // turn 1.
    Position pos = position_from("8/8/8/3pP3/8/8/8/K6k w - d6 0 1");
    pos.halfmove = 300;  // only the low 8 bits travel
    TbPosition tb;
    // With the third argument true the halfmove clock is copied, truncated to its low byte: 300 &
    // 0xFF is 44; with false, rule50 is left at 0.
    ASSERT_TRUE(tb_position_from(pos, tb, true));
    EXPECT_EQ(tb.white, pos.occ[WHITE]);
    EXPECT_EQ(tb.black, pos.occ[BLACK]);
    EXPECT_EQ(tb.kings, pos.bb[KING] | pos.bb[6 + KING]);
    EXPECT_EQ(tb.pawns, pos.bb[PAWN] | pos.bb[6 + PAWN]);
    EXPECT_EQ(tb.rule50, 300 & 0xFF);
    EXPECT_EQ(tb.ep, 43);
    EXPECT_EQ(tb.turn, 1);
    ASSERT_TRUE(tb_position_from(pos, tb, false));
    EXPECT_EQ(tb.rule50, 0);
}

TEST(SyzygyPosition, KeepsOnlyAnEnPassantSquareAPawnHasJustPassed) {
    // Each case overwrites pos.ep after parsing, so the FEN's own field is ignored; want 0 means
    // the square was dropped, while a square that is kept comes through unchanged.
    const struct { const char* fen; int ep; int want; } cases[] = {
        {"8/8/8/3pP3/8/8/8/K6k w - - 0 1", 43, 43},
        {"8/8/8/8/8/8/3P4/K6k w - - 0 1", 20, 0},   // no black pawn in front of e3
        {"8/8/8/3pP3/8/8/8/K6k w - - 0 1", 19, 0},  // a square of the wrong rank
        {"8/8/3b4/3pP3/8/8/8/K6k w - - 0 1", 43, 0}, // the square it passed is occupied
        {"8/8/8/8/3Pp3/8/8/K6k b - - 0 1", 19, 19},
        {"8/8/8/8/3Pp3/8/8/K6k b - - 0 1", 99, 0},
    };
    for (const auto& c : cases) {
        Position pos = position_from(c.fen);
        pos.ep = c.ep;
        TbPosition tb;
        tb_position_from(pos, tb, true);
        EXPECT_EQ(tb.ep, c.want) << c.fen << " ep " << c.ep;
    }
}

TEST(SyzygyPosition, RefusesBoardsNoTableHolds) {
    Position pos = position_from("8/8/8/8/8/8/7k/KQ6 w - - 0 1");
    TbPosition tb;
    EXPECT_TRUE(tb_position_from(pos, tb, false));
    // Clearing the black king's bitboard, or putting a white pawn on square 60 (the eighth rank),
    // must make conversion fail rather than hand the prober an impossible board.
    pos.bb[6 + KING] = 0;  // a kingless side, as a careless FEN could leave it
    EXPECT_FALSE(tb_position_from(pos, tb, false));
    Position pawn = position_from("8/8/8/8/8/8/7k/KQ6 w - - 0 1");
    pawn.bb[PAWN] |= std::uint64_t(1) << 60;
    EXPECT_FALSE(tb_position_from(pawn, tb, false));
}

TEST_F(SyzygyGlue, SearchProbeOnlyWhereTheRulesAllow) {
    // The cases show a probe happens only at a zero halfmove clock, with no castling rights and at
    // most tb_limit pieces; the fifth case has two kings plus rook, knight and rook.
    EXPECT_EQ(tb_limit, 4);
    const struct { const char* fen; bool probed; int wdl; } cases[] = {
        {"8/8/8/8/8/2k5/8/KQ6 w - - 0 1", true, 2},
        {"8/8/8/8/8/2k5/8/KQ6 b - - 0 1", true, -2},
        {"8/8/8/8/8/2k5/8/KQ6 w - - 3 1", false, 0},      // the clock has run since the last zeroing
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", false, 0},     // castling rights
        {"4k3/8/8/8/8/8/8/RN2K2R w - - 0 1", false, 0},   // five pieces
    };
    for (const auto& c : cases) {
        const Position pos = position_from(c.fen);
        // Starts wdl at 99 and reads it only for probed cases, where 2 is a win and -2 a loss for
        // the side to move.
        int wdl = 99;
        EXPECT_EQ(tb_probe_search_wdl(pos, wdl), c.probed) << c.fen;
        if (c.probed) {
            EXPECT_EQ(wdl, c.wdl) << c.fen;
        }
    }
}

TEST_F(SyzygyGlue, TablebaseMovesBecomeTheEnginesOwnMoves) {
    Position pos = position_from("5r2/6P1/7k/8/3pP3/8/4P3/K7 w - d3 0 1");
    // Clears the d3 en-passant square from the FEN so none of the conversions below can be read as
    // an en-passant capture.
    pos.ep = NO_SQUARE;
    const struct { TbMove tb; int kind; } cases[] = {
        {tb_make_move(54, 62, TB_PROMOTE_KNIGHT), PROMO_N},
        {tb_make_move(54, 61, TB_PROMOTE_KNIGHT), PROMO_CAP_N},
        {tb_make_move(54, 61, TB_PROMOTE_QUEEN), PROMO_CAP_Q},
        {tb_make_move(12, 28), -1},  // e2e4 is blocked by the pawn on e4
        {tb_make_move(12, 20), QUIET},
    };
    for (const auto& c : cases) {
        const Move m = tb_move_to_engine(pos, c.tb);
        if (c.kind < 0) {
            EXPECT_EQ(m, NO_MOVE) << tb_move_text(c.tb);
        } else {
            EXPECT_EQ(move_from(m), tb_move_from(c.tb));
            EXPECT_EQ(move_to(m), tb_move_to(c.tb));
            EXPECT_EQ(move_kind(m), c.kind) << tb_move_text(c.tb);
        }
    }
    Position ep = position_from("8/8/8/8/3pP3/8/8/K6k b - e3 0 1");
    // The black pawn on d4 (27) moving to the e3 target (20) must become an en-passant capture,
    // and e2e4 on an open file a double push, unlike the blocked case above.
    EXPECT_EQ(move_kind(tb_move_to_engine(ep, tb_make_move(27, 20))), EP_CAPTURE);
    Position push = position_from("8/8/8/8/8/8/4P3/K6k w - - 0 1");
    EXPECT_EQ(move_kind(tb_move_to_engine(push, tb_make_move(12, 28))), DOUBLE_PUSH);
}

TEST_F(SyzygyGlue, RootMoveOfCoveredPositions) {
    const struct { const char* fen; bool ok; const char* move; } cases[] = {
        {"8/6P1/7k/8/6K1/8/2r5/8 w - - 0 1", true, "g7g8n"},
        {"8/8/8/3pP3/8/8/8/K6k w - d6 0 1", true, "e5d6"},
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", true, "0000"},  // checkmated: no tablebase move
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", true, "0000"},  // stalemated
        {"8/8/8/8/8/8/3P4/K6k w - e3 0 1", true, "d2d3"},  // a bogus en-passant square is ignored
    };
    for (const auto& c : cases) {
        Position pos = position_from(c.fen);
        // Starts m at a value that is not a legal move, so the check shows the call always writes
        // a move; a mated or stalemated root returns true with NO_MOVE, printed as "0000".
        Move m = 123;
        EXPECT_EQ(syzygy_root_move(pos, m), c.ok) << c.fen;
        EXPECT_STREQ(move_to_uci(m).c_str(), c.move) << c.fen;
    }
}

// The root's score follows the DTZ the tables give and the halfmove clock:
// results the fifty-move rule spoils are draws.
TEST(SyzygyRootScore, WinsAndLossesOnlyWhereTheClockAllowsThem) {
    const struct { const char* fen; int dtz; int score; } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 20, TB_WIN_SCORE},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", -20, -TB_WIN_SCORE},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 101, 0},   // cursed win
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", -101, 0},  // blessed loss
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0, 0},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 80 60", 20, TB_WIN_SCORE},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 81 60", 20, 0},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 81 60", -20, 0},
        {"k7/8/1K6/8/8/8/8/6Q1 w - - 99 60", 1, MATE_SCORE - 1},  // the move itself mates
    };
    for (const auto& c : cases) {
        Position pos = position_from(c.fen);
        // The queen position is the mate-in-one case, so it plays g1g8; every rook position plays
        // a1a7.
        const Move move = find_move(pos, pos.bb[make_piece(WHITE, QUEEN)] ? "g1g8" : "a1a7");
        EXPECT_EQ(tb_root_score(pos, move, c.dtz), c.score) << c.fen << " dtz " << c.dtz;
    }
}

TEST_F(SyzygyGlue, RootShortcutPrintsTheTablebaseLines) {
    Position pos = position_from("8/8/8/8/8/2k5/8/KQ6 w - - 0 1");
    GoLimits limits;
    // The shortcut answers the GUI itself, so stdout must hold exactly one info line and one
    // bestmove line carrying the same move.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(syzygy_root_shortcut(pos, limits));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string move = move_to_uci(search_state.best_move).str();
    EXPECT_EQ(out, "info depth 1 seldepth 1 score mate 65 nodes 1 tbhits 1 pv " + move + "\nbestmove " + move + "\n");

    // The remaining calls must all decline: infinite analysis, a root with castling rights, a root
    // without legal moves, and tb_limit 0 with an otherwise covered position.
    limits.infinite = true;  // analysis waits for "stop": the search runs instead
    EXPECT_FALSE(syzygy_root_shortcut(pos, limits));
    limits.infinite = false;
    Position castling = position_from("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    EXPECT_FALSE(syzygy_root_shortcut(castling, limits));
    Position mated = position_from("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_FALSE(syzygy_root_shortcut(mated, limits));
    tb_limit = 0;
    EXPECT_FALSE(syzygy_root_shortcut(pos, limits));
}

}  // namespace
