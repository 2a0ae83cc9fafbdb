/*
 * Tests the staged move picker and its ordering tables. Static exchange values are checked on
 * small positions; then the picker is drained move by move to show its stage order: table move,
 * good captures, killers, counter move, quiets by history, and bad captures last. The table move
 * must appear only once, and an unusable one is dropped. The fixture clears the killer, counter
 * and history tables before each test, because the tests write those tables directly.
 */
#include <algorithm>
#include <string>
#include <vector>
#include "movepick.h"
#include "position_helpers.h"

namespace {

class MoveOrdering : public ::testing::Test {
protected:
    void SetUp() override {
        // The ordering tables outlive each test; without clearing, entries set by one test would
        // reorder the quiets of another.
        clear_ordering_tables();
    }
    static std::vector<std::string> all_moves(MovePicker& mp, Position& pos, bool skip_quiets = false) {
        std::vector<std::string> out;
        // The loop drains the picker until it returns NO_MOVE, passing skip_quiets on every call.
        for (Move m; (m = next_move(mp, pos, skip_quiets)) != NO_MOVE;) out.push_back(move_to_uci(m).str());
        return out;
    }
};

TEST_F(MoveOrdering, StaticExchangeValues) {
    // The values follow from pawn 100, rook 500 and queen 900: Qxd5 defended by a pawn gains 100
    // and loses 900, giving -800; with the x-ray rook the sequence is +100 -500 +500 -500, giving
    // -400; and the king capture gives -19900.
    const struct { const char* what; const char* fen; const char* move; int value; } cases[] = {
        {"queen takes an undefended pawn", "4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 100},
        {"queen takes a pawn defended by a pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -800},
        {"rook battery against one rook wins the pawn", "4k3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100},
        {"x-ray rook behind the defender counts", "3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", -400},
        {"en passant takes a pawn", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},
        {"quiet promotion onto a defended square", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", 0},
        {"king takes a defended pawn", "4k3/8/8/8/8/2p5/3p4/4K3 w - - 0 1", "e1d2", -19900},
        {"queen takes a pawn guarded by knight and rook", "6qk/6Pp/4N3/8/8/8/8/6RK b - - 0 1", "g8g7", -800},
        {"pawn takes a queen", "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", 900},
    };
    for (const auto& c : cases) {
        Position pos = position_from(c.fen);
        // Exchange values are asked of pseudo-legal moves too (a king
        // stepping into a defended square).
        Move moves[MAX_MOVES];
        // The pseudo-legal list is searched so that the king step into a defended square can be
        // found.
        const int n = static_cast<int>(gen_pseudo_legal(pos, moves) - moves);
        Move m = NO_MOVE;
        for (int i = 0; i < n; ++i)
            if (move_to_uci(moves[i]).str() == c.move) m = moves[i];
        ASSERT_NE(m, NO_MOVE) << c.what;
        EXPECT_EQ(see(pos, m), c.value) << c.what;
    }
}

// White queen: Qxd5 wins a pawn, Qxb5 loses the queen to a6xb5.
constexpr const char* ORDER_FEN = "4k3/8/p7/1p1p4/8/1Q6/8/4K3 w - - 0 1";

// These quiets supply the tail of the expected list, since quiets with no score keep their
// generation order.
std::vector<std::string> quiet_moves_in_generation_order(Position& pos) {
    MoveList legal;
    gen_legal_moves(pos, legal);
    std::vector<std::string> out;
    for (int i = 0; i < legal.count; ++i)
        if (!is_capture(legal.moves[i]) && !is_promotion(legal.moves[i])) out.push_back(move_to_uci(legal.moves[i]).str());
    return out;
}

TEST_F(MoveOrdering, StagesComeInOrderAndTableMoveOnlyOnce) {
    Position pos = position_from(ORDER_FEN);
    // Killer row 0 matches the 0 passed to picker_init below.
    killers[0][0] = find_move(pos, "b3a4");
    killers[0][1] = find_move(pos, "e1d2");
    // As if black's last move had been ...d5: the reply remembered for it.
    const int prev_to = 35, prev_piece = pos.board[prev_to];
    counter_moves[prev_piece][prev_to] = find_move(pos, "e1e2");
    // From 17 to 25 is b3 to b4, the only quiet with a history score.
    butterfly[WHITE][17][25] = 50;  // b3b4 has some history
    MovePicker mp;
    picker_init(mp, find_move(pos, "e1f2"), 0, prev_piece, prev_to, false);
    // Expected order: the table move, the good capture Qxd5, the two killers, the counter move,
    // and then the quiet with history; all other quiets follow, and the losing Qxb5 comes last.
    std::vector<std::string> expected = {"e1f2", "b3d5", "b3a4", "e1d2", "e1e2", "b3b4"};
    for (const std::string& q : quiet_moves_in_generation_order(pos))
        if (std::find(expected.begin(), expected.end(), q) == expected.end())
            expected.push_back(q);  // equal scores keep their order
    expected.push_back("b3b5");
    // e1f2 is also a legal quiet, so the test proves it is not repeated after being given as the
    // table move.
    EXPECT_EQ(all_moves(mp, pos), expected);
}

TEST_F(MoveOrdering, SkippingQuietsGoesStraightToBadCaptures) {
    Position pos = position_from(ORDER_FEN);
    MovePicker mp;
    picker_init(mp, find_move(pos, "e1f2"), 0, NO_PIECE, 0, false);
    // With quiets skipped, only the table move and the captures remain, the good capture before
    // the losing one.
    EXPECT_EQ(all_moves(mp, pos, true), (std::vector<std::string>{"e1f2", "b3d5", "b3b5"}));
}

TEST_F(MoveOrdering, UnusableTableMovesAreDropped) {
    Position pos = position_from(ORDER_FEN);
    const struct { const char* what; Move move; } cases[] = {
        {"no piece on the from-square", make_move_code(20, 28, QUIET)},
        {"an enemy piece on the from-square", make_move_code(35, 27, QUIET)},
        {"capture of an empty square", make_move_code(17, 25, CAPTURE)},
        {"quiet move onto an occupied square", make_move_code(17, 33, QUIET)},
        {"null move", NULL_MOVE},
    };
    // Each unusable table move must be dropped, so the good capture Qxd5 leads the list instead.
    for (const auto& c : cases) {
        MovePicker mp;
        picker_init(mp, c.move, 0, NO_PIECE, 0, false);
        EXPECT_EQ(all_moves(mp, pos).front(), "b3d5") << c.what;
    }
}

TEST_F(MoveOrdering, EvasionsComeInScoreOrder) {
    // The king on e1 is checked by an undefended queen on d2.
    Position pos = position_from("4k3/8/8/8/8/8/3q4/4K3 w - - 0 1");
    MovePicker mp;
    // The last argument marks the position as in check; the table move comes first, then capturing
    // the queen on d2.
    picker_init(mp, find_move(pos, "e1f1"), 0, NO_PIECE, 0, true);
    const std::vector<std::string> moves = all_moves(mp, pos);
    ASSERT_GE(moves.size(), 2u);
    EXPECT_EQ(moves[0], "e1f1");
    EXPECT_EQ(moves[1], "e1d2");
}

TEST_F(MoveOrdering, PickBestTakesTheFirstOfEqualScores) {
    const std::int32_t scores[] = {3, 7, 7, 1};
    // Ties go to the earliest index: the 7s at 1 and 2 give 1, and a search starting at 2 gives 2.
    EXPECT_EQ(pick_best(scores, 0, 4), 1);
    EXPECT_EQ(pick_best(scores, 2, 4), 2);
    EXPECT_EQ(pick_best(scores, 3, 4), 3);
}

TEST_F(MoveOrdering, HistoryUpdateArithmetic) {
    Position pos = position_from(START_FEN);
    const Move cut = find_move(pos, "e2e4"), other = find_move(pos, "d2d4");
    butterfly[WHITE][move_from(cut)][move_to(cut)] = 1000;
    butterfly[WHITE][move_from(other)][move_to(other)] = 1000;
    const Move tried[] = {other, cut};
    // The cutoff move e2e4 gains 9 and the earlier-tried d2d4 loses 9, starting from 1000 each.
    update_histories(pos, cut, tried, 2, 3, NO_PIECE, 0);
    EXPECT_EQ(butterfly[WHITE][move_from(cut)][move_to(cut)], 1009);
    EXPECT_EQ(butterfly[WHITE][move_from(other)][move_to(other)], 991);
    // Aging halves each entry and drops the remainder: 1009 becomes 504 and 991 becomes 495.
    age_ordering_tables();
    EXPECT_EQ(butterfly[WHITE][move_from(cut)][move_to(cut)], 504);
    EXPECT_EQ(butterfly[WHITE][move_from(other)][move_to(other)], 495);
}

}  // namespace
