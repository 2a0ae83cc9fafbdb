#include "eval_terms.h"

#include <gtest/gtest.h>

#include "position.h"
#include "position_helpers.h"
#include "pst.h"

namespace {

class EvalTermsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        init_style_tables();
    }
};

using Term = PackedScore (*)(const Position&, int);

struct TermCase {
    const char* what;
    const char* fen;
    int side;
    int mg, eg;
};

void expect_term(Term term, const TermCase& c, const Position& pos) {
    const PackedScore v = term(pos, c.side);
    EXPECT_EQ(mg_value(v), c.mg) << c.what << ": " << c.fen;
    EXPECT_EQ(eg_value(v), c.eg) << c.what << ": " << c.fen;
}

TEST_F(EvalTermsTest, PawnStructure) {
    const TermCase cases[] = {
        // a2, a3 doubled; a2 and b2 a phalanx, a3 supported from b2; all three passed.
        {"doubled and supported", "4k3/8/8/8/8/P7/PP6/4K3 w - - 0 1", WHITE, -10 + 15 + 5 + 12 + 5, -24 + 24 + 18 + 23 + 18},
        {"isolated passed", "4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", WHITE, -11 + 5, -15 + 18},
        {"black mirror", "4k3/3p4/8/8/8/8/8/4K3 w - - 0 1", WHITE, 11 - 5, 15 - 18},
        // d4 blocked by d5: neither passed; both isolated. d4's stop square d5 is not attacked.
        {"blocked isolated", "4k3/8/8/3p4/3P4/8/8/4K3 w - - 0 1", WHITE, 0, 0},
        // d4 supported from e3 and passed; e3 backward (e4 is hit by f5); f5 isolated and backward
        // (f4 is hit by e3); neither e3 nor f5 a candidate (one enemy ahead beside it, none of its own behind).
        {"backward", "4k3/8/8/5p2/3P4/4P3/8/4K3 w - - 0 1", WHITE, 5 + 24 - 10 - (-11 - 10), 8 + 31 - 12 - (-15 - 12)},
        // c4 with b2 behind against d6: one enemy ahead on an adjacent file, one own behind: candidate;
        // b2 passed; d6 isolated and backward.
        {"candidate", "4k3/8/3p4/8/2P5/8/1P6/4K3 w - - 0 1", WHITE, 10 + 5 - (-11 - 10), 15 + 18 - (-15 - 12)},
    };
    for (const TermCase& c : cases) {
        const Position pos = position_from(c.fen);
        const PackedScore v = eval_pawns(pos);
        EXPECT_EQ(mg_value(v), c.mg) << c.what;
        EXPECT_EQ(eg_value(v), c.eg) << c.what;
        EXPECT_EQ(eval_pawns(pos), compute_pawns(pos)) << "cached value differs: " << c.what;
    }
}

TEST_F(EvalTermsTest, MobilityOutpostsRooksThreats) {
    struct Case { Term term; TermCase c; };
    const Case cases[] = {
        {eval_mobility, {"knight in the corner", "4k3/8/8/8/8/8/8/N3K3 w - - 0 1", WHITE, -12, -31}},
        {eval_mobility, {"squares hit by enemy pawns do not count", "4k3/8/8/8/8/1p6/8/N3K3 w - - 0 1", WHITE, -53, -57}},
        {eval_mobility, {"black rook", "r3k3/8/8/8/8/8/8/4K3 w - - 0 1", BLACK, 41, 153}},
        {eval_outposts, {"supported knight", "4k3/8/8/3N4/4P3/8/8/4K3 w - - 0 1", WHITE, 30, 18}},
        {eval_outposts, {"edge knight", "4k3/8/8/N7/8/8/8/4K3 w - - 0 1", WHITE, 10, 5}},
        {eval_outposts, {"a pawn could chase it", "4k3/4p3/8/3N4/8/8/8/4K3 w - - 0 1", WHITE, 0, 0}},
        {eval_outposts, {"black bishop outpost", "4k3/8/8/4p3/3b4/8/8/4K3 w - - 0 1", BLACK, 20, 12}},
        // Bishop on c1 (dark): only the blocked pawn on the light square d3 counts.
        {eval_outposts, {"blocked pawns on the other colour", "4k3/8/8/8/3pp3/3PP3/8/2B1K3 w - - 0 1", WHITE, -4, -6}},
        {eval_rooks, {"open file", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", WHITE, 47, 26}},
        {eval_rooks, {"half-open file", "4k3/p7/8/8/8/8/8/R3K3 w - - 0 1", WHITE, 20, 13}},
        {eval_rooks, {"closed file", "4k3/p7/8/8/8/8/P7/R3K3 w - - 0 1", WHITE, 0, 0}},
        {eval_rooks, {"seventh with pawns there", "6k1/R4ppp/8/8/8/8/8/4K3 w - - 0 1", WHITE, 47 + 27, 26 + 33}},
        {eval_rooks, {"seventh without a reason", "8/R7/6k1/8/8/8/8/4K3 w - - 0 1", WHITE, 47, 26}},
        {eval_rooks, {"black on its seventh", "4k3/8/8/8/8/8/r7/4K3 w - - 0 1", BLACK, 47 + 27, 26 + 33}},
        {eval_threats, {"knight forks two rooks and a queen", "4k3/2r1r3/5q2/3N4/8/8/8/4K3 w - - 0 1", WHITE, 45 + 50, 20 + 25}},
        {eval_threats, {"pawn fork of knight and bishop counts once", "4k3/8/8/3n1b2/4P3/8/8/4K3 w - - 0 1", WHITE, 55, 30}},
        {eval_threats, {"pawn on rook and queen", "4k3/8/8/3r1q2/4P3/8/8/4K3 w - - 0 1", WHITE, 60, 15}},
        {eval_passed_extras, {"enemy rook behind, own knight between", "7k/8/8/4P3/4N3/4r3/8/K7 w - - 0 1", WHITE, 0, (8 * 3 - 5 * 4) * 4 / 6 - 5 * 4}},
        {eval_passed_extras, {"own rook behind", "7k/8/8/4P3/8/8/8/K3R3 w - - 0 1", WHITE, 0, (8 * 3 - 5 * 4) * 4 / 6 + 3 * 4}},
        {eval_passed_extras, {"unstoppable, mover", "k7/8/8/4P3/8/8/8/K7 w - - 0 1", WHITE, 0, 8 + 600}},
        {eval_passed_extras, {"caught with the move", "k7/8/8/4P3/8/8/8/K7 b - - 0 1", WHITE, 0, 8}},
        {eval_passed_extras, {"double step counts", "8/8/8/8/8/8/4P3/k6K b - - 0 1", WHITE, 0, 2 + 600}},
        {eval_passed_extras, {"black pawn", "k7/8/8/8/4p3/8/8/K7 w - - 0 1", BLACK, 0, 8}},
    };
    for (const Case& c : cases) expect_term(c.term, c.c, position_from(c.c.fen));
}

TEST_F(EvalTermsTest, KingDanger) {
    struct Case { const char* what; const char* fen; int side; int danger; };
    const Case cases[] = {
        {"bare kings: three open shield files", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, 60},
        {"king on the edge: two files", "4k3/8/8/8/8/8/8/K7 w - - 0 1", WHITE, 40},
        {"enemy pawn on a shield file", "4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", WHITE, 50},
        {"own shield", "4k3/8/8/8/8/8/3PPP2/4K3 w - - 0 1", WHITE, 0},
        {"rook's safe check", "7k/8/8/8/8/8/8/R6K w - - 0 1", BLACK, 2 + 40},
        // Queen on f3 hits the ring (5) and a safe check square (6): 11 units.
        {"queen near the king", "4k3/8/8/8/8/5q2/3PPP2/4K3 w - - 0 1", WHITE, 24},
    };
    for (const Case& c : cases) EXPECT_EQ(king_danger(position_from(c.fen), c.side), c.danger) << c.what;
}
}  // namespace
