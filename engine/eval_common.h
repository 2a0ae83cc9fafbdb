// Small board questions shared by the evaluation terms and the endgame rules.
#pragma once
#include "position.h"
#include "types.h"

namespace evalc {

// Squares whose (rank + file) is even: a1, c1, ..., b2, ...
constexpr Bitboard COLOR0_SQUARES = 0xAA55AA55AA55AA55ULL;

constexpr Bitboard file_mask(int file) { return FILE_A_BB << file; }
constexpr Bitboard rank_mask(int rank) { return RANK_1_BB << (8 * rank); }
constexpr int square_color(int sq) { return (rank_of(sq) + file_of(sq)) & 1; }
constexpr int relative_rank(int color, int sq) { return color == WHITE ? rank_of(sq) : 7 - rank_of(sq); }
inline int distance(int a, int b) {
    const int df = file_of(a) > file_of(b) ? file_of(a) - file_of(b) : file_of(b) - file_of(a);
    const int dr = rank_of(a) > rank_of(b) ? rank_of(a) - rank_of(b) : rank_of(b) - rank_of(a);
    return df > dr ? df : dr;
}

inline Bitboard pieces(const Position& pos, int color, int type) { return pos.bb[make_piece(color, type)]; }
inline int count(const Position& pos, int color, int type) { return popcount(pieces(pos, color, type)); }
inline bool has_king(const Position& pos, int color) { return pieces(pos, color, KING) != 0; }
// The king's square; only meaningful when has_king (a bad set-up may lack one).
inline int king_square(const Position& pos, int color) { return lsb(pieces(pos, color, KING) | square_bb(63)); }
// Nothing but the king (or nothing at all, after a bad set-up).
inline bool bare(const Position& pos, int color) { return (pos.occ[color] & ~pieces(pos, color, KING)) == 0; }
inline int minors(const Position& pos, int color) { return count(pos, color, KNIGHT) + count(pos, color, BISHOP); }

// Squares every pawn of `color` attacks.
inline Bitboard pawn_attack_set(int color, Bitboard pawns) {
    const Bitboard not_a = ~FILE_A_BB, not_h = ~FILE_H_BB;
    return color == WHITE ? ((pawns & not_a) << 7) | ((pawns & not_h) << 9)
                          : ((pawns & not_a) >> 9) | ((pawns & not_h) >> 7);
}

// Every square strictly ahead of the rank `rank` for `color`.
inline Bitboard ranks_ahead(int color, int rank) {
    if (color == WHITE) return rank >= 7 ? 0 : ~Bitboard(0) << (8 * (rank + 1));
    return rank <= 0 ? 0 : ~Bitboard(0) >> (8 * (8 - rank));
}
inline Bitboard ranks_behind(int color, int rank) { return ranks_ahead(color ^ 1, rank); }
inline Bitboard adjacent_files(int file) {
    return (file > 0 ? file_mask(file - 1) : 0) | (file < 7 ? file_mask(file + 1) : 0);
}

// Every square of b and every square below it (toward rank 1), or above it.
inline Bitboard fill_down(Bitboard b) {
    b |= b >> 8;
    b |= b >> 16;
    return b | b >> 32;
}
inline Bitboard fill_up(Bitboard b) {
    b |= b << 8;
    b |= b << 16;
    return b | b << 32;
}

// The passed pawns of `color`: those with no enemy pawn on their own or an
// adjacent file anywhere ahead of them.
inline Bitboard passed_pawns(const Position& pos, int color) {
    const Bitboard enemy = pieces(pos, color ^ 1, PAWN);
    const Bitboard span = enemy | ((enemy & ~FILE_A_BB) >> 1) | ((enemy & ~FILE_H_BB) << 1);
    // Squares with an enemy pawn ahead of them on their own or an adjacent file.
    const Bitboard blocked = color == WHITE ? fill_down(span >> 8) : fill_up(span << 8);
    return pieces(pos, color, PAWN) & ~blocked;
}

// Mirror of a square for the side seen as White.
constexpr int relative_square(int color, int sq) { return color == WHITE ? sq : sq ^ 56; }

}  // namespace evalc
