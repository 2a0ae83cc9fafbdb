// Static exchange evaluation: captures and quiet moves, pieces lined up behind
// one another, kings that may not take into a guarded square, en passant and
// promotions.
#include "chesslib/exchange.h"

#include <gtest/gtest.h>

namespace {

TEST(StaticExchange, Table) {
    struct Case {
        const char* what;
        const char* fen;
        const char* move;
        // This is the expected result for the side to move, in pawns, negative when it loses
        // material. In "a rook behind the first one joins in" the rook gains +1 for the pawn, -5
        // when the d8 rook retakes and +5 when the second rook takes back, so 1.
        int pawns;
    };
    const Case cases[] = {
        {"a pawn takes a loose knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 3},
        {"a quiet move to a free square", "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1f3", 0},
        {"a knight for a pawn, on a square both pawns cover", "4k3/8/4p3/8/4P3/2N5/8/4K3 w - - 0 1", "c3d5", -2},
        {"a knight put where a pawn takes it", "4k3/8/4p3/8/8/2N5/8/4K3 w - - 0 1", "c3d5", -3},
        {"a rook takes a guarded pawn", "4k3/2p5/3p4/8/8/8/8/3RK3 w - - 0 1", "d1d6", -4},
        {"a bishop for a knight", "4k3/2p5/3n4/8/5B2/8/8/4K3 w - - 0 1", "f4d6", 0},
        {"a rook behind the first one joins in", "3r2k1/8/8/3p4/8/8/3R4/3R2K1 w - - 0 1", "d2d5", 1},
        {"without the second rook", "3r2k1/8/8/3p4/8/8/3R4/6K1 w - - 0 1", "d2d5", -4},
        {"the king may not take a guarded queen", "4k3/5p2/8/7Q/2B5/8/8/4K3 w - - 0 1", "h5f7", 1},
        {"the king takes an unguarded queen", "4k3/5p2/8/7Q/8/8/8/4K3 w - - 0 1", "h5f7", -8},
        {"en passant on a guarded square", "3rk3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},
        {"en passant on a free square", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 1},
        {"a promotion the rook takes", "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", -1},
        {"a promotion the rook takes, retaken", "1r2k3/P7/8/8/8/8/8/R3K3 w - - 0 1", "a7a8q", 4},
        {"castling", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 0},
    };
    // Each row is checked on its own freshly read board.
    for (const Case& c : cases) {
        const chess::Board board = *chess::Board::from_fen(c.fen);
        const auto move = board.parse_uci(c.move);
        // ASSERT ends the test at the first move that does not parse, since the next line
        // dereferences it.
        ASSERT_TRUE(move) << c.what;
        // The board is const, so static_exchange judges the move without playing it on this board;
        // the case's description names the failing row.
        EXPECT_EQ(chess::static_exchange(board, *move), c.pawns) << c.what;
    }
}

}  // namespace
