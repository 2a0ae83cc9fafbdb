/*
 * Builds and reads the king-and-pawn-against-king bitbase by repeated passes. Every entry starts
 * unknown, and each pass asks kpk_classify to settle the entries still unknown from the values
 * their successor positions hold so far. Passes repeat until one changes nothing, and whatever is
 * still unknown is then counted as a draw. kpk_index gives each normalised position one slot, and
 * kpk_probe mirrors e-h pawns onto a-d before reading, so kpk_init must run before any probe.
 */
#include "kpk.h"

#include <cstdlib>

std::uint8_t kpk_table[KPK_SIZE];

namespace {
// The bitbase is built before anything else needs the attack tables, so it
// carries its own small square arithmetic.
int file_of(int sq) { return sq & 7; }
int rank_of(int sq) { return sq >> 3; }
// Chebyshev distance, the number of king steps between two squares: a1 (0) to c2 (10) is max(2, 1)
// = 2.
int distance(int a, int b) {
    const int df = std::abs(file_of(a) - file_of(b));
    const int dr = std::abs(rank_of(a) - rank_of(b));
    return df > dr ? df : dr;
}
bool adjacent(int a, int b) { return distance(a, b) == 1; }
bool pawn_attacks(int pawn, int sq) {
    return rank_of(sq) == rank_of(pawn) + 1 && std::abs(file_of(sq) - file_of(pawn)) == 1;
}

// Calls visit(to) for each square a king on sq can step to.
template <typename Visit>
void for_each_king_step(int sq, Visit visit) {
    for (int dr = -1; dr <= 1; ++dr) {
        for (int df = -1; df <= 1; ++df) {
            if (dr == 0 && df == 0) continue;
            const int r = rank_of(sq) + dr, f = file_of(sq) + df;
            if (r < 0 || r > 7 || f < 0 || f > 7) continue;
            // A visitor returning true ends the walk early, which the classifiers use once a
            // result is settled.
            if (visit(r * 8 + f)) return;
        }
    }
}

std::uint8_t stored(int pawn, int weak_to_move, int weak_king, int strong_king) {
    return kpk_table[kpk_index(pawn, weak_to_move, weak_king, strong_king)];
}

std::uint8_t classify_strong_to_move(int sk, int wk, int p) {
    if (pawn_attacks(p, wk)) return KPK_INVALID;
    const int stop = p + 8;
    // A pawn on the seventh rank whose stop square is free promotes at once; that wins unless the
    // bare king touches the stop square and the strong king does not.
    if (rank_of(p) == 6 && stop != sk && stop != wk) {
        if (!adjacent(wk, stop) || adjacent(sk, stop)) return KPK_WIN;
    }
    bool undecided = false;
    auto consider = [&](std::uint8_t v) {
        if (v == KPK_UNKNOWN) undecided = true;
        return v == KPK_WIN;
    };
    bool won = false;
    // Strong king steps, skipping squares next to the bare king and the pawn's square; one won
    // successor is enough.
    for_each_king_step(sk, [&](int to) {
        if (adjacent(to, wk) || to == p) return false;
        won = consider(stored(p, 1, wk, to));
        return won;
    });
    if (won) return KPK_WIN;
    // Pushes from below the seventh rank, whose promotion was settled above; a pawn on the second
    // rank may also jump two squares when that square is free.
    if (rank_of(p) <= 5 && stop != sk && stop != wk) {
        if (consider(stored(stop, 1, wk, sk))) return KPK_WIN;
        const int jump = p + 16;
        if (rank_of(p) == 1 && jump != sk && jump != wk && consider(stored(jump, 1, wk, sk))) return KPK_WIN;
    }
    return undecided ? KPK_UNKNOWN : KPK_DRAW;  // a strong side without moves is stalemated
}

std::uint8_t classify_weak_to_move(int sk, int wk, int p) {
    bool undecided = false, any_move = false, drawn = false;
    // Bare king steps, skipping squares the strong king or the pawn covers; one drawn successor
    // settles a draw and stops the walk.
    for_each_king_step(wk, [&](int to) {
        if (adjacent(to, sk) || pawn_attacks(p, to)) return false;
        if (to == p) {
            if (adjacent(sk, p)) return false;
            drawn = true;  // the undefended pawn falls
            return true;
        }
        const std::uint8_t v = stored(p, 0, to, sk);
        if (v == KPK_DRAW) {
            drawn = true;
            return true;
        }
        if (v == KPK_UNKNOWN) undecided = true;
        any_move = true;
        return false;
    });
    if (drawn) return KPK_DRAW;
    if (undecided) return KPK_UNKNOWN;
    if (any_move) return KPK_WIN;
    return pawn_attacks(p, wk) ? KPK_WIN : KPK_DRAW;  // mate or stalemate
}
}  // namespace

int kpk_index(int pawn, int weak_to_move, int weak_king, int strong_king) {
    if (pawn < 0 || pawn > 63 || file_of(pawn) > 3 || rank_of(pawn) < 1 || rank_of(pawn) > 6) return -1;
    if (weak_king < 0 || weak_king > 63 || strong_king < 0 || strong_king > 63) return -1;
    // A pawn on b2 (square 9) gives pawn_index 1; with the bare king to move on a1 and the strong
    // king on h8 the index is ((1*2+1)*64+0)*64+63 = 12351, and the largest is 196607, one below
    // KPK_SIZE.
    const int pawn_index = (rank_of(pawn) - 1) * 4 + file_of(pawn);
    return ((pawn_index * 2 + (weak_to_move ? 1 : 0)) * 64 + weak_king) * 64 + strong_king;
}

std::uint8_t kpk_classify(int strong_king, int weak_king, int weak_to_move, int pawn) {
    if (kpk_index(pawn, weak_to_move, weak_king, strong_king) < 0) return KPK_INVALID;
    if (strong_king == weak_king || strong_king == pawn || weak_king == pawn) return KPK_INVALID;
    if (adjacent(strong_king, weak_king)) return KPK_INVALID;
    return weak_to_move ? classify_weak_to_move(strong_king, weak_king, pawn)
                        : classify_strong_to_move(strong_king, weak_king, pawn);
}

namespace {
// One pass in the fixed order (pawn file, pawn rank, strong king, weak king;
// strong to move before weak to move) over the entries still undecided.
bool kpk_pass() {
    bool changed = false;
    for (int file = 0; file < 4; ++file)
        for (int rank = 1; rank <= 6; ++rank)
            for (int sk = 0; sk < 64; ++sk)
                for (int wk = 0; wk < 64; ++wk)
                    for (int mover = 0; mover < 2; ++mover) {
                        const int p = rank * 8 + file;
                        std::uint8_t& entry = kpk_table[kpk_index(p, mover, wk, sk)];
                        if (entry != KPK_UNKNOWN) continue;
                        const std::uint8_t v = kpk_classify(sk, wk, mover, p);
                        if (v != KPK_UNKNOWN) {
                            entry = v;
                            changed = true;
                        }
                    }
    return changed;
}
}  // namespace

void kpk_init() {
    for (auto& entry : kpk_table) entry = KPK_UNKNOWN;
    // A pass only turns unknown entries into settled ones, so the loop ends once a pass settles
    // nothing.
    while (kpk_pass()) {
    }
    for (auto& entry : kpk_table)
        if (entry == KPK_UNKNOWN) entry = KPK_DRAW;
}

std::uint8_t kpk_probe(int strong_king, int weak_king, int weak_to_move, int pawn) {
    if (pawn < 0 || pawn > 63 || strong_king < 0 || strong_king > 63 || weak_king < 0 || weak_king > 63)
        return KPK_INVALID;
    // Flipping the file bits mirrors e5 (36) to d5 (35); both kings flip with the pawn, so the
    // position keeps its meaning.
    if (file_of(pawn) > 3) {
        pawn ^= 7;
        strong_king ^= 7;
        weak_king ^= 7;
    }
    const int idx = kpk_index(pawn, weak_to_move, weak_king, strong_king);
    // A pawn on the first or last rank still indexes to -1 and reads as invalid.
    return idx < 0 ? static_cast<std::uint8_t>(KPK_INVALID) : kpk_table[idx];
}
