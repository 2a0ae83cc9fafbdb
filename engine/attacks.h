// Attack tables built once at start-up: leapers, and magic-bitboard lookups
// for the sliders, whose multipliers are searched with a fixed seed.
#pragma once
#include "position.h"
#include "types.h"

struct MagicEntry {
    U64 mask;           // relevant occupancy (rays without their edge squares)
    U64 magic;          // multiplier
    Bitboard* attacks;  // this square's slice of the shared attack array
    std::uint32_t shift;
};

extern Bitboard pawn_attacks[2][64];
extern Bitboard knight_attacks[64];
extern Bitboard king_attacks[64];
extern MagicEntry bishop_magics[64];
extern MagicEntry rook_magics[64];
// Squares strictly between two squares on a common line, and the whole line
// through them (edge to edge); both empty when the squares are not aligned.
extern Bitboard between_bb[64][64];
extern Bitboard line_bb[64][64];

using SlowAttacks = Bitboard (*)(int sq, Bitboard occ);

void init_attacks();
Bitboard bishop_attacks_slow(int sq, Bitboard occ);
Bitboard rook_attacks_slow(int sq, Bitboard occ);
// Draws candidates from the build's shared generator; 0 after too many tries.
U64 find_magic(int sq, U64 mask, int bits, SlowAttacks slow);

inline Bitboard bishop_attacks(int sq, Bitboard occ) {
    const MagicEntry& e = bishop_magics[sq];
    return e.attacks[((occ & e.mask) * e.magic) >> e.shift];
}
inline Bitboard rook_attacks(int sq, Bitboard occ) {
    const MagicEntry& e = rook_magics[sq];
    return e.attacks[((occ & e.mask) * e.magic) >> e.shift];
}

inline Bitboard attacks_of(int type, int sq, int color, Bitboard occ) {
    switch (type) {
        case PAWN: return pawn_attacks[color][sq];
        case KNIGHT: return knight_attacks[sq];
        case BISHOP: return bishop_attacks(sq, occ);
        case ROOK: return rook_attacks(sq, occ);
        case QUEEN: return bishop_attacks(sq, occ) | rook_attacks(sq, occ);
        case KING: return king_attacks[sq];
        default: return 0;
    }
}

// True when a piece of colour `by` attacks sq, sliders blocked by `occ`.
inline bool is_square_attacked(int sq, int by, Bitboard occ, const Position& pos) {
    const Bitboard* bb = pos.bb + by * 6;
    if (pawn_attacks[by ^ 1][sq] & bb[PAWN]) return true;
    if (knight_attacks[sq] & bb[KNIGHT]) return true;
    if (king_attacks[sq] & bb[KING]) return true;
    if (bishop_attacks(sq, occ) & (bb[BISHOP] | bb[QUEEN])) return true;
    if (rook_attacks(sq, occ) & (bb[ROOK] | bb[QUEEN])) return true;
    return false;
}
