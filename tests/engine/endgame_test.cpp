#include "endgame.h"

#include <gtest/gtest.h>

#include "eval.h"
#include "kpk.h"
#include "position.h"
#include "position_helpers.h"
#include "pst.h"

namespace {

class EndgameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        init_style_tables();
        kpk_init();
    }
};

struct ScaleCase {
    const char* fen;
    int v;  // evaluation from White's side before scaling
    int scale;
};

TEST_F(EndgameTest, PawnlessEndingsScaleByTheMaterialDifference) {
    const ScaleCase cases[] = {
        {"4kn2/8/8/8/8/8/8/1NB1K3 w - - 0 1", 100, 16},   // one extra minor, d = 3
        {"4kn2/8/8/8/8/8/8/R3K3 w - - 0 1", 100, 16},     // rook against minor, d = 2
        {"4kr2/8/8/8/8/8/8/Q3K3 w - - 0 1", 100, 64},     // queen against rook, d = 4
        {"4kr2/8/8/8/8/8/8/RN2K3 w - - 0 1", 100, 16},    // rook and minor against rook, d = 3
        {"4kn2/8/8/8/8/8/8/Q3K3 w - - 0 1", 100, 128},    // queen against minor, d = 6
        {"4kr2/8/8/8/8/8/8/RR2K3 w - - 0 1", 100, 64},    // two rooks against rook, d = 5
        {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", 100, 256},     // d = 9
        {"2q1k3/8/8/8/8/8/8/4K2R b - - 0 1", -100, 64},   // Black is the strong side
        {"2q1k3/8/8/8/8/8/8/4K2R b - - 0 1", 0, 64},      // a level value counts Black as the strong side
        {"4kr2/8/8/8/8/8/P7/Q3K3 w - - 0 1", 100, 256},   // the strong side has a pawn
    };
    for (const ScaleCase& c : cases) EXPECT_EQ(scale_factor(position_from(c.fen), c.v), c.scale) << c.fen << " v " << c.v;
}

TEST_F(EndgameTest, OppositeBishopsScaleByThePawnCount) {
    const ScaleCase cases[] = {
        {"2b1k3/p7/8/8/8/8/P7/2B1K3 w - - 0 1", 100, 32},
        {"2b1k3/pp6/8/8/8/8/PP6/2B1K3 w - - 0 1", 100, 96},
        {"2b1k3/ppp5/8/8/8/8/PPP5/2B1K3 w - - 0 1", 100, 160},
        {"3bk3/pp6/8/8/8/8/PP6/2B1K3 w - - 0 1", 100, 256},     // same colour
        {"2b1k3/pp6/8/8/8/8/PP6/2B1KN2 w - - 0 1", 100, 256},   // a knight besides
    };
    for (const ScaleCase& c : cases) EXPECT_EQ(scale_factor(position_from(c.fen), c.v), c.scale) << c.fen;
}

TEST_F(EndgameTest, WrongRookPawnIsADraw) {
    const ScaleCase cases[] = {
        {"k7/8/8/8/8/8/P7/2B1K3 w - - 0 1", 500, 0},     // dark bishop, light promotion square a8
        {"1k6/8/8/8/8/8/P7/2B1K3 b - - 0 1", 500, 0},    // the bare king next to the square
        {"k7/8/8/8/8/8/P7/3BK3 w - - 0 1", 500, 256},    // the bishop covers a8
        {"4k3/8/8/8/8/8/P7/2B1K3 w - - 0 1", 500, 256},  // the bare king is too far
        {"4kb2/7p/8/8/8/8/8/7K w - - 0 1", -500, 0},     // Black's h-pawn, promotion square h1
        {"k7/8/8/8/8/8/P6P/2B1K3 w - - 0 1", 500, 256},  // pawns on both rook files
    };
    for (const ScaleCase& c : cases) EXPECT_EQ(scale_factor(position_from(c.fen), c.v), c.scale) << c.fen;
}

TEST_F(EndgameTest, RookAndPawnAgainstRookDrawingSetUps) {
    struct Case { const char* fen; int strong; int scale; };
    const Case cases[] = {
        {"4k3/8/r7/4P3/8/8/4K3/7R w - - 0 1", WHITE, 0},    // king on the last ranks, rook on the sixth
        {"7r/8/8/4k3/4P3/8/8/K6R w - - 0 1", WHITE, 0},     // king in front, attacker's king and rook far
        {"7r/8/8/4k3/4P3/4K3/8/7R w - - 0 1", WHITE, 256},  // the attacker's king guards the pawn
        {"7R/8/8/8/4p3/4K3/8/k6r b - - 0 1", BLACK, 0},     // the same seen from Black
        {"4k3/r3P3/8/8/8/8/4K3/7R w - - 0 1", WHITE, 256},  // pawn on the seventh: never scaled
        {"4k3/8/r3P3/8/8/8/4K3/7R w - - 0 1", WHITE, 256},  // pawn on the sixth: never scaled
        {"4k3/8/r7/4P3/8/8/4K3/6NR w - - 0 1", WHITE, 256}, // other material
    };
    for (const Case& c : cases) EXPECT_EQ(krpkr_scale(position_from(c.fen), c.strong), c.scale) << c.fen;
    EXPECT_EQ(scale_factor(position_from("4k3/8/r7/4P3/8/8/4K3/7R w - - 0 1"), 300), 0);
    EXPECT_EQ(evaluate(position_from("4k3/8/r7/4P3/8/8/4K3/7R w - - 0 1")), 0);
}

TEST_F(EndgameTest, SpecialEndgameTerms) {
    struct Case { const char* fen; int score; };
    const Case cases[] = {
        {"8/8/8/8/8/2K5/8/k1BN4 w - - 0 1", 200 + 100},  // dark bishop, bare king in the dark corner
        {"8/8/8/8/8/5K2/8/2BN3k w - - 0 1", 130 + 100},  // ... and in the light corner
        {"8/8/8/8/8/2K5/8/k2BN3 w - - 0 1", 130 + 100},  // light bishop: the corners swap
        {"8/8/8/8/8/5K2/8/3BN2k w - - 0 1", 200 + 100},
        {"K1bn4/8/2k5/8/8/8/8/8 w - - 0 1", -(200 + 100)},  // Black's light bishop, the bare king on a8
        {"3K4/4P3/6k1/8/8/8/r7/7R w - - 0 1", (2 + 15) * 20},  // rook and pawn on the seventh
        {"3K4/4P3/5k2/8/8/8/r7/7R w - - 0 1", 0},              // the defending king is close enough
        {"8/8/8/8/8/8/8/k1K1B3 w - - 0 1", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(eval_special_endgame(position_from(c.fen)), c.score) << c.fen;
    // The corner drive shows in the evaluation: the right corner is worth more.
    EXPECT_GT(evaluate(position_from("8/8/8/8/8/2K5/8/k1BN4 w - - 0 1")), evaluate(position_from("8/8/8/8/8/5K2/8/2BN3k w - - 0 1")));
}
}  // namespace
