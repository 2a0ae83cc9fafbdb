/*
 * Fills the engine's attack tables: pawn, knight and king targets per square, between and line
 * masks for each pair of squares, and magic-indexed bishop and rook tables. init_attacks must run
 * before any table is read; it seeds the one generator, then builds bishops before rooks, so the
 * same multipliers come out on every run. A slider entry keeps the attacks for occupancy subset
 * occ of its mask at (occ * magic) >> shift within its own slice.
 */
#include "attacks.h"

#include <cstdio>
#include <vector>

Bitboard pawn_attacks[2][64];
Bitboard knight_attacks[64];
Bitboard king_attacks[64];
MagicEntry bishop_magics[64];
MagicEntry rook_magics[64];
Bitboard between_bb[64][64];
Bitboard line_bb[64][64];

namespace {

// 512 slots per square fit a bishop mask of up to 9 bits and 4096 a rook mask of up to 12;
// build_slider packs the slices end to end, each 2^bits long.
Bitboard bishop_table[64 * 512];
Bitboard rook_table[64 * 4096];

constexpr long long MAX_MAGIC_TRIES = 100000000;

// The build's one generator; the multipliers depend on every draw in order.
U64 magic_rng_state;

U64 magic_rng_next() {
    U64& x = magic_rng_state;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    // Each call advances the shared state, so one extra draw anywhere changes every later
    // multiplier.
    return x * 0x2545F4914F6CDD1DULL;
}

template <std::size_t N>
Bitboard leaper_attacks(int sq, const int (&steps)[N][2]) {
    Bitboard result = 0;
    for (const auto& step : steps) {
        const int f = file_of(sq) + step[0], r = rank_of(sq) + step[1];
        // Steps that leave the board are dropped, so a knight on a1 gets only b3 and c2.
        if (f >= 0 && f < 8 && r >= 0 && r < 8) result |= square_bb(r * 8 + f);
    }
    return result;
}

Bitboard ray_attacks(int sq, Bitboard occ, const int (&dirs)[4][2]) {
    Bitboard result = 0;
    for (const auto& d : dirs) {
        int f = file_of(sq) + d[0], r = rank_of(sq) + d[1];
        while (f >= 0 && f < 8 && r >= 0 && r < 8) {
            const Bitboard b = square_bb(r * 8 + f);
            result |= b;
            // The first occupied square is included and the walk stops there, so blockers of
            // either colour count as attacked.
            if (occ & b) break;
            f += d[0];
            r += d[1];
        }
    }
    return result;
}

constexpr int BISHOP_DIRS[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int ROOK_DIRS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

Bitboard bishop_mask(int sq) {
    const Bitboard edges = FILE_A_BB | FILE_H_BB | RANK_1_BB | RANK_8_BB;
    return bishop_attacks_slow(sq, 0) & ~edges;
}

Bitboard rook_mask(int sq) {
    const int f = file_of(sq), r = rank_of(sq);
    Bitboard result = 0;
    // Edge squares are left out (x stops before 7 and after 0) because a piece there blocks
    // nothing further; a rook on a1 gets 6 + 6 = 12 bits.
    for (int x = f + 1; x < 7; ++x) result |= square_bb(r * 8 + x);
    for (int x = f - 1; x > 0; --x) result |= square_bb(r * 8 + x);
    for (int y = r + 1; y < 7; ++y) result |= square_bb(y * 8 + f);
    for (int y = r - 1; y > 0; --y) result |= square_bb(y * 8 + f);
    return result;
}

Bitboard subset_of(U64 mask, int index) {
    Bitboard subset = 0;
    // Bit k of index selects the k-th lowest square of mask: for mask {d1, c2}, index 2 gives only
    // c2, and indices 0 to 2^bits - 1 give each subset once.
    for (int k = 0; mask; ++k) {
        const int sq = pop_lsb(mask);
        if (index & (1 << k)) subset |= square_bb(sq);
    }
    return subset;
}

void build_slider(MagicEntry (&entries)[64], Bitboard* table, Bitboard (*mask_of)(int), SlowAttacks slow) {
    Bitboard* slice = table;
    for (int sq = 0; sq < 64; ++sq) {
        MagicEntry& e = entries[sq];
        e.mask = mask_of(sq);
        const int bits = popcount(e.mask);
        e.shift = static_cast<std::uint32_t>(64 - bits);
        e.attacks = slice;
        e.magic = find_magic(sq, e.mask, bits, slow);
        for (int i = 0; i < (1 << bits); ++i) {
            const Bitboard occ = subset_of(e.mask, i);
            // Subsets that share a slot have equal attack sets, as find_magic has checked, so the
            // later write stores the same value.
            e.attacks[(occ * e.magic) >> e.shift] = slow(sq, occ);
        }
        slice += 1 << bits;
    }
}

}  // namespace

Bitboard bishop_attacks_slow(int sq, Bitboard occ) { return ray_attacks(sq, occ, BISHOP_DIRS); }
Bitboard rook_attacks_slow(int sq, Bitboard occ) { return ray_attacks(sq, occ, ROOK_DIRS); }

U64 find_magic(int sq, U64 mask, int bits, SlowAttacks slow) {
    const int size = 1 << bits;
    std::vector<Bitboard> occupancy(size), attack(size);
    // A slot belongs to the current candidate when its stamp says so; this
    // spares clearing the whole table for every candidate.
    struct Slot {
        Bitboard attack;
        std::uint32_t stamp;
    };
    std::vector<Slot> slots(size, Slot{0, 0});
    for (int i = 0; i < size; ++i) {
        occupancy[i] = subset_of(mask, i);
        attack[i] = slow(sq, occupancy[i]);
    }
    const int shift = 64 - bits;
    std::uint32_t epoch = 0;
    for (long long tries = 0; tries < MAX_MAGIC_TRIES; ++tries) {
        // ANDing three draws gives a candidate with few set bits; one whose product with the mask
        // has fewer than 6 bits in the top byte is skipped untested.
        const U64 candidate = magic_rng_next() & magic_rng_next() & magic_rng_next();
        if (popcount((mask * candidate) & 0xFF00000000000000ULL) < 6) continue;
        ++epoch;
        int i = 0;
        for (; i < size; ++i) {
            Slot& slot = slots[static_cast<std::size_t>((occupancy[i] * candidate) >> shift)];
            if (slot.stamp != epoch) {
                slot.stamp = epoch;
                slot.attack = attack[i];
            } else if (slot.attack != attack[i]) {
                break;
            }
        }
        if (i == size) return candidate;
    }
    std::fprintf(stderr, "FATAL: failed to find magic for sq %d\n", sq);
    return 0;
}

void init_attacks() {
    constexpr int KNIGHT_STEPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    constexpr int KING_STEPS[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    constexpr int WHITE_PAWN_STEPS[2][2] = {{-1, 1}, {1, 1}};
    constexpr int BLACK_PAWN_STEPS[2][2] = {{-1, -1}, {1, -1}};
    for (int sq = 0; sq < 64; ++sq) {
        pawn_attacks[WHITE][sq] = leaper_attacks(sq, WHITE_PAWN_STEPS);
        pawn_attacks[BLACK][sq] = leaper_attacks(sq, BLACK_PAWN_STEPS);
        knight_attacks[sq] = leaper_attacks(sq, KNIGHT_STEPS);
        king_attacks[sq] = leaper_attacks(sq, KING_STEPS);
    }
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            between_bb[a][b] = line_bb[a][b] = 0;
            if (a == b) continue;
            for (SlowAttacks slow : {bishop_attacks_slow, rook_attacks_slow})
                if (slow(a, 0) & square_bb(b)) {
                    // Blocking each ray at the other square and intersecting leaves the squares
                    // strictly between; adjacent squares give 0.
                    between_bb[a][b] = slow(a, square_bb(b)) & slow(b, square_bb(a));
                    // The two endpoints are added to the squares both empty-board attack sets
                    // share, giving the whole line through a and b.
                    line_bb[a][b] = (slow(a, 0) & slow(b, 0)) | square_bb(a) | square_bb(b);
                }
        }
    magic_rng_state = 0x1234567890abcdefULL;
    build_slider(bishop_magics, bishop_table, bishop_mask, bishop_attacks_slow);
    build_slider(rook_magics, rook_table, rook_mask, rook_attacks_slow);
}
