/*
 * Checks the magic-bitboard slider lookups against slow ray walks on random occupancies, and pins
 * the table build to fixed multipliers and sizes. It also checks the piece dispatcher attacks_of,
 * the leaper tables and is_square_attacked. The global environment in engine_tables.cpp has
 * already run init_attacks, so the table test can copy the multipliers before building them a
 * second time.
 */
#include <gtest/gtest.h>

#include <random>

#include "attacks.h"

namespace {

// Square indices count from a1 = 0, so {10, 17} is c2 and b3.
Bitboard squares(std::initializer_list<int> list) {
    Bitboard b = 0;
    for (int sq : list) b |= square_bb(sq);
    return b;
}

TEST(Attacks, MagicLookupsEqualRayWalksForRandomOccupancies) {
    std::mt19937_64 rng(42);
    for (int sq = 0; sq < 64; ++sq) {
        for (int i = 0; i < 200; ++i) {
            // ANDing two draws sets each bit with chance about one quarter, giving sparser
            // occupancies than a single draw.
            const Bitboard occ = rng() & rng();
            ASSERT_EQ(bishop_attacks_slow(sq, occ), bishop_attacks(sq, occ)) << sq;
            ASSERT_EQ(rook_attacks_slow(sq, occ), rook_attacks(sq, occ)) << sq;
        }
    }
}

TEST(Attacks, TablesAreTheSameOnEveryBuild) {
    // Multipliers from the first build, bishops at 0..63 and rooks at 64..127, compared after the
    // rebuild below to show init_attacks gives the same result each time.
    U64 magics[128];
    for (int sq = 0; sq < 64; ++sq) {
        magics[sq] = bishop_magics[sq].magic;
        magics[64 + sq] = rook_magics[sq].magic;
    }
    init_attacks();
    // The fixed seed and draw order give these multipliers.
    EXPECT_EQ(0x4020011001010028ULL, bishop_magics[0].magic);
    EXPECT_EQ(0x0180042210400480ULL, rook_magics[0].magic);
    EXPECT_EQ(0x4004840444002200ULL, bishop_magics[63].magic);
    EXPECT_EQ(0x1000030144241082ULL, rook_magics[63].magic);
    for (int sq = 0; sq < 64; ++sq) {
        EXPECT_NE(0u, bishop_magics[sq].magic);
        EXPECT_EQ(magics[sq], bishop_magics[sq].magic);
        EXPECT_EQ(magics[64 + sq], rook_magics[sq].magic);
    }
    // Rook masks leave out edge squares: a1 gets 6 on the file plus 6 on the rank, and e4 (28)
    // gets 3 + 2 + 3 + 2 = 10.
    EXPECT_EQ(12, popcount(rook_magics[0].mask));
    EXPECT_EQ(10, popcount(rook_magics[28].mask));
    // The distance from square 0's table to the end of square 63's table only equals the total
    // entry count if the per-square tables sit back to back in square order.
    EXPECT_EQ(bishop_magics[63].attacks + (1 << popcount(bishop_magics[63].mask)) - bishop_magics[0].attacks, 5248);
    EXPECT_EQ(rook_magics[63].attacks + (1 << popcount(rook_magics[63].mask)) - rook_magics[0].attacks, 102400);
}

TEST(Attacks, PieceSets) {
    const int a1 = 0, a4 = 24, d4 = 27, h2 = 15, g3 = 22, a7 = 48, b6 = 41;
    EXPECT_EQ(14, popcount(attacks_of(ROOK, a1, WHITE, 0)));
    // The blocker on a4 is included but stops the file there: a2, a3, a4 plus b1..h1.
    EXPECT_EQ(squares({8, 16, 24, 1, 2, 3, 4, 5, 6, 7}), attacks_of(ROOK, a1, WHITE, square_bb(a4)));
    EXPECT_EQ(attacks_of(ROOK, d4, WHITE, 0) | attacks_of(BISHOP, d4, WHITE, 0), attacks_of(QUEEN, d4, WHITE, 0));
    EXPECT_EQ(0u, attacks_of(6, d4, WHITE, 0));
    // From the h-file the pawn reaches only g3; nothing wraps to the a-file.
    EXPECT_EQ(square_bb(g3), attacks_of(PAWN, h2, WHITE, 0));
    EXPECT_EQ(square_bb(b6), attacks_of(PAWN, a7, BLACK, 0));
    // Square 60 is on the last rank, so a white pawn there attacks nothing.
    EXPECT_EQ(0u, pawn_attacks[WHITE][60]);
    EXPECT_EQ(squares({10, 17}), knight_attacks[a1]);
    EXPECT_EQ(squares({1, 8, 9}), king_attacks[a1]);
}

TEST(Attacks, SquareAttackedHonoursTheGivenOccupancy) {
    Position pos;
    parse_fen(pos, "4k3/8/8/8/4P3/8/8/r3K3 w - - 0 1");
    const int h1 = 7, e4 = 28, e8 = 60, d2 = 11;
    // The FEN puts the black rook on a1 and the white king on e1 (square 4). Taking e1 out of the
    // occupancy lets the rook's ray reach g1 (h1 - 1).
    EXPECT_TRUE(is_square_attacked(h1 - 1, BLACK, pos.all & ~square_bb(4), pos));  // through the king's square
    EXPECT_FALSE(is_square_attacked(h1 - 1, BLACK, pos.all, pos));
    EXPECT_FALSE(is_square_attacked(d2, BLACK, pos.all, pos));
    EXPECT_FALSE(is_square_attacked(e8, WHITE, pos.all, pos));
    // e7 (e8 - 8) is covered by the black king.
    EXPECT_TRUE(is_square_attacked(e8 - 8, BLACK, pos.all, pos));
    EXPECT_TRUE(is_square_attacked(e4 + 7, WHITE, pos.all, pos));  // the pawn takes on d5
}

}  // namespace
