/*
 * Checks the move generators against fixed expectations: the exact order of legal moves for
 * standard and hand-made positions, that the capture generator yields exactly the captures and
 * promotions found in the pseudo-legal list, and that pseudo-legal lists hold no repeated move.
 * Helpers set up a position from FEN and render a move range as space-separated UCI text, so a
 * whole list compares as one string.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/standard_positions.h"
#include "movegen.h"
#include "perft.h"

namespace {

Position setup(const std::string& fen) {
    Position pos;
    // The parse_fen result is ignored; every FEN used through this helper is well formed.
    parse_fen(pos, fen);
    return pos;
}

std::string texts(const Move* begin, const Move* end) {
    std::string out;
    // The separator goes only between moves, so an empty range gives an empty string.
    for (const Move* m = begin; m != end; ++m) out += (out.empty() ? "" : " ") + move_to_uci(*m).str();
    return out;
}

std::string legal_texts(const std::string& fen) {
    Position pos = setup(fen);
    MoveList list;
    gen_legal_moves(pos, list);
    return texts(list.moves, list.moves + list.count);
}

using test_positions::KIWIPETE;
using test_positions::POSITION_3;
using test_positions::POSITION_4;
using test_positions::POSITION_5;

// A FEN and its legal moves in generated order, joined into one space-separated string.
struct OrderCase {
    const char* fen;
    const char* moves;
};

// The order is part of the contract: UCI matching and divide output see it.
const OrderCase ORDER_CASES[] = {
    {START_FEN,
     "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 b1a3 b1c3 g1f3 g1h3"},
    {KIWIPETE,
     "a2a3 b2b3 g2g3 d5d6 a2a4 g2g4 g2h3 d5e6 c3b1 c3d1 c3a4 c3b5 e5d3 e5c4 e5g4 e5c6 e5g6 e5d7 e5f7 d2c1 d2e3 d2f4 "
     "d2g5 d2h6 e2d1 e2f1 e2d3 e2c4 e2b5 e2a6 a1b1 a1c1 a1d1 h1f1 h1g1 f3d3 f3e3 f3g3 f3h3 f3f4 f3g4 f3f5 f3h5 f3f6 "
     "e1d1 e1f1 e1g1 e1c1"},
    {POSITION_5,
     "a2a3 b2b3 c2c3 g2g3 h2h3 a2a4 b2b4 g2g4 h2h4 d7c8q d7c8r d7c8b d7c8n b1d2 b1a3 b1c3 e2g1 e2c3 e2g3 e2d4 e2f4 "
     "c1d2 c1e3 c1f4 c1g5 c1h6 c4b3 c4d3 c4b5 c4d5 c4a6 c4e6 c4f7 h1f1 h1g1 d1d2 d1d3 d1d4 d1d5 d1d6 e1f1 e1d2 e1f2 "
     "e1g1"},
    {POSITION_3, "e2e3 g2g3 e2e4 g2g4 b4b1 b4b2 b4b3 b4a4 b4c4 b4d4 b4e4 b4f4 a5a4 a5a6"},
    {POSITION_4, "c4c5 d2d4 f3d4 b4c5 f1f2 g1h1"},
    {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q b7b8r b7b8b b7b8n b7a8q b7a8r b7a8b b7a8n e1d1 e1f1 e1d2 e1e2 e1f2"},
    {"4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 2", "d5d6 f5f6 d5e6 f5e6 e1d1 e1f1 e1d2 e1e2 e1f2"},
    {"4k3/8/8/8/3pPp2/8/8/4K3 b - e3 0 1", "d4d3 f4f3 d4e3 f4e3 e8d7 e8e7 e8f7 e8d8 e8f8"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
     "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 e1d1 e1f1 e1d2 "
     "e1e2 e1f2 e1g1 e1c1"},
    // b1 attacked does not stop queen-side castling; f1 attacked stops king-side; check stops both.
    {"1r2k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
     "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 e1d1 e1f1 e1d2 e1e2 e1f2 "
     "e1g1 e1c1"},
    {"r3kr2/8/8/8/8/8/8/R3K2R w KQq - 0 1",
     "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 e1d1 e1d2 e1e2 "
     "e1c1"},
    {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1", "e1d1 e1f1 e1d2 e1f2"},
    {"4k3/8/8/8/8/8/8/8 w - - 0 1", ""},
};

TEST(MoveGen, LegalMovesComeInTheFixedOrder) {
    // Comparing whole strings checks count, content and order at once. The lists show pawn single
    // pushes, then double pushes, then promotions and pawn captures, then knights, bishops, rooks,
    // queens and the king, with king-side castling listed before queen-side.
    for (const OrderCase& c : ORDER_CASES) EXPECT_EQ(c.moves, legal_texts(c.fen)) << c.fen;
}

TEST(MoveGen, CapturesHoldEveryCaptureAndPromotionAndNothingQuiet) {
    Position pos = setup("r3k3/1P5P/8/8/8/8/8/4K3 w - - 0 1");
    // Quiet promotions on b8 and h8 are included; here the capture promotion b7a8 comes before the
    // push b7b8, the reverse of the legal-list order.
    Move moves[MAX_MOVES];
    EXPECT_EQ("b7a8q b7a8r b7a8b b7a8n b7b8q b7b8r b7b8b b7b8n h7h8q h7h8r h7h8b h7h8n",
              texts(moves, gen_captures(pos, moves)));

    for (const char* fen : {KIWIPETE, "4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 2", POSITION_4}) {
        pos = setup(fen);
        Move all[MAX_MOVES];
        const Move* all_end = gen_pseudo_legal(pos, all);
        // A multiset is used because the two generators order moves differently; only the content
        // is compared.
        std::multiset<Move> expected;
        for (const Move* m = all; m != all_end; ++m)
            if (is_capture(*m) || is_promotion(*m)) expected.insert(*m);
        const Move* end = gen_captures(pos, moves);
        EXPECT_EQ(expected, std::multiset<Move>(static_cast<const Move*>(moves), end)) << fen;
    }
}

TEST(MoveGen, PseudoLegalListsHaveNoDuplicates) {
    for (const char* fen : {START_FEN, KIWIPETE, "8/8/8/8/8/8/8/R7 w - - 0 1", POSITION_4}) {
        Position pos = setup(fen);
        Move moves[MAX_MOVES];
        const Move* end = gen_pseudo_legal(pos, moves);
        // A repeated move would make the set smaller than the list, so equal sizes prove the list
        // has no duplicates.
        EXPECT_EQ(static_cast<std::size_t>(end - moves), std::set<Move>(static_cast<const Move*>(moves), end).size()) << fen;
    }
    Position rook_alone = setup("8/8/8/8/8/8/8/R7 w - - 0 1");
    Move moves[MAX_MOVES];
    // A rook alone on a1 has 7 squares up the file and 7 along the rank, 14 in all.
    EXPECT_EQ(14, gen_pseudo_legal(rook_alone, moves) - moves);
    // Even so, perft at depth 1 counts none of them for this side without a king.
    EXPECT_EQ(0u, perft(rook_alone, 1));
}

}  // namespace
