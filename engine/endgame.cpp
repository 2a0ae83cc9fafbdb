/*
 * Decides how far to shrink an evaluation toward a draw, and adds mating scores for two special
 * endings. scale_factor tries its rules in a fixed order and returns the first value other than
 * 256: the king-and-pawn bitbase, the wrong rook pawn, the rook-and-pawn draws, pawnless material
 * margins, then opposite bishops. The piece-count helpers in the anonymous namespace decide which
 * rules can apply. eval_special_endgame adds a score only when both kings are on the board and one
 * side is bare or has a lone rook.
 */
#include "endgame.h"

#include "eval_common.h"
#include "kpk.h"

using namespace evalc;

// Indexed by the distance between the kings; 0 and 1 give nothing, and the bonus falls from 100 at
// distance 2 to 10 at distance 7.
const int KING_DISTANCE_BONUS[8] = {0, 0, 100, 80, 60, 40, 20, 10};

namespace {
// Drives the bare king toward a corner of the bishop's colour; laid out rank 8
// first for a bishop on colour-0 squares (those of a1 and h8).
const int KBNK_CORNER[64] = {
    130, 140, 150, 160, 170, 180, 190, 200,
    140, 130, 140, 150, 160, 170, 180, 190,
    150, 140, 125, 140, 140, 155, 170, 180,
    160, 150, 140, 110, 120, 140, 160, 170,
    170, 160, 140, 120, 110, 140, 150, 160,
    180, 170, 155, 140, 140, 125, 140, 150,
    190, 180, 170, 160, 150, 140, 130, 140,
    200, 190, 180, 170, 160, 150, 140, 130,
};

bool has_any(const Position& pos, int color, std::initializer_list<int> types) {
    for (int t : types)
        if (pieces(pos, color, t)) return true;
    return false;
}

// Exactly one pawn and one rook besides the king.
bool is_rook_and_pawn(const Position& pos, int color) {
    return count(pos, color, PAWN) == 1 && count(pos, color, ROOK) == 1 && !has_any(pos, color, {KNIGHT, BISHOP, QUEEN});
}
bool is_lone_rook(const Position& pos, int color) {
    return count(pos, color, ROOK) == 1 && !has_any(pos, color, {PAWN, KNIGHT, BISHOP, QUEEN});
}
bool both_kings(const Position& pos) { return has_king(pos, WHITE) && has_king(pos, BLACK); }

// A bare king, or a king and one rook: the weak side of every special ending
// and of the king-and-pawn, wrong-rook-pawn and rook-ending rules.
bool bare_or_lone_rook(const Position& pos, int color) {
    // men is every piece but the king; the test passes with no men, or with exactly one man that
    // is a rook.
    const Bitboard men = pos.occ[color] & ~pieces(pos, color, KING);
    return (men & ~pieces(pos, color, ROOK)) == 0 && popcount(men) <= 1;
}
bool has_weak_side(const Position& pos) { return bare_or_lone_rook(pos, WHITE) || bare_or_lone_rook(pos, BLACK); }

// King and pawn against king: the bitbase's verdict, 0 for any draw.
bool kpk_applies(const Position& pos, int& scale) {
    for (int strong = WHITE; strong <= BLACK; ++strong) {
        const int weak = strong ^ 1;
        // Either colour may be the strong side; a colour that does not have exactly one pawn and
        // no other piece is skipped.
        if (count(pos, strong, PAWN) != 1 || has_any(pos, strong, {KNIGHT, BISHOP, ROOK, QUEEN})) continue;
        if (!bare(pos, weak)) continue;
        if (!both_kings(pos)) {
            scale = 256;  // not a real ending: leave the value alone
            return true;
        }
        // Squares are mirrored so that the bitbase always sees the pawn's side as White.
        const int p = relative_square(strong, lsb(pieces(pos, strong, PAWN)));
        const int sk = relative_square(strong, king_square(pos, strong));
        const int wk = relative_square(strong, king_square(pos, weak));
        const int weak_to_move = pos.side == weak ? 1 : 0;
        if (kpk_probe(sk, wk, weak_to_move, p) != KPK_WIN) {
            scale = 0;
            return true;
        }
        return false;  // a won position goes on to the other rules
    }
    return false;
}

bool wrong_rook_pawn(const Position& pos, int strong) {
    const int weak = strong ^ 1;
    const Bitboard pawns = pieces(pos, strong, PAWN);
    if (!pawns || !pieces(pos, strong, BISHOP) || has_any(pos, strong, {KNIGHT, ROOK, QUEEN})) return false;
    if (!bare(pos, weak) || !has_king(pos, weak)) return false;
    int file;
    // All the pawns must stand on one edge file, a or h.
    if ((pawns & ~file_mask(0)) == 0) file = 0;
    else if ((pawns & ~file_mask(7)) == 0) file = 7;
    else return false;
    const int promotion = relative_square(strong, 56 + file);
    Bitboard bishops = pieces(pos, strong, BISHOP);
    // A bishop on the promotion square's colour can drive the king away, so the rule does not
    // apply.
    while (bishops)
        if (square_color(pop_lsb(bishops)) == square_color(promotion)) return false;
    return distance(king_square(pos, weak), promotion) <= 1;
}

int pawnless_scale(const Position& pos, int strong) {
    const int weak = strong ^ 1;
    auto diff = [&](int type) { return count(pos, strong, type) - count(pos, weak, type); };
    // Material edge in pawn units, with the pawns left out. Rook against bishop gives 5 - 3 = 2
    // and scale 16; two knights against nothing give 6 and scale 128; a negative edge also gives
    // 16.
    const int d = 5 * diff(ROOK) + 9 * diff(QUEEN) + 3 * diff(BISHOP) + 3 * diff(KNIGHT);
    if (d < 4) return 16;
    if (d < 6) return 64;
    if (d < 9) return 128;
    return 256;
}

bool opposite_bishops_only(const Position& pos) {
    for (int c = WHITE; c <= BLACK; ++c)
        if (count(pos, c, BISHOP) != 1 || has_any(pos, c, {KNIGHT, ROOK, QUEEN})) return false;
    return square_color(lsb(pieces(pos, WHITE, BISHOP))) != square_color(lsb(pieces(pos, BLACK, BISHOP)));
}

int special_for(const Position& pos, int strong) {
    const int weak = strong ^ 1;
    if (!bare(pos, weak) && !is_lone_rook(pos, weak)) return 0;
    if (bare(pos, weak) && count(pos, strong, BISHOP) == 1 && count(pos, strong, KNIGHT) == 1 &&
        !has_any(pos, strong, {PAWN, ROOK, QUEEN})) {
        int wk = king_square(pos, weak);
        // For a bishop on colour-1 squares this rank flip moves the high-scoring corners from
        // a1/h8 to a8/h1. The flip below then converts the square to the table's rank-8-first
        // order.
        if (square_color(lsb(pieces(pos, strong, BISHOP))) == 1) wk ^= 56;
        return KBNK_CORNER[wk ^ 56] + KING_DISTANCE_BONUS[distance(king_square(pos, strong), king_square(pos, weak))];
    }
    if (is_lone_rook(pos, weak) && is_rook_and_pawn(pos, strong)) {
        const int p = lsb(pieces(pos, strong, PAWN));
        const int sk = king_square(pos, strong), wk = king_square(pos, weak);
        const int pf = file_of(p);
        auto file_gap = [pf](int sq) { return file_of(sq) > pf ? file_of(sq) - pf : pf - file_of(sq); };
        // This needs the pawn on its seventh rank off the rook files, the attacking king on the
        // eighth within one file of the pawn, and the defending king two or more files away. A gap
        // of 3 gives (3 + 15) * 20 = 360.
        if (relative_rank(strong, p) == 6 && pf != 0 && pf != 7 && relative_rank(strong, sk) == 7 &&
            file_gap(sk) <= 1 && file_gap(wk) >= 2)
            return (file_gap(wk) + 15) * 20;
    }
    return 0;
}
}  // namespace

int krpkr_scale(const Position& pos, int strong) {
    const int weak = strong ^ 1;
    if (!is_rook_and_pawn(pos, strong) || !is_lone_rook(pos, weak) || !both_kings(pos)) return 256;
    const int p = relative_square(strong, lsb(pieces(pos, strong, PAWN)));
    const int sk = relative_square(strong, king_square(pos, strong));
    const int wk = relative_square(strong, king_square(pos, weak));
    const int wr = relative_square(strong, lsb(pieces(pos, weak, ROOK)));
    const int pf = file_of(p), pr = rank_of(p);
    // Only pawns still on their fifth rank or lower (rank index 4 or less) are tested for these
    // draws.
    if (pr > 4) return 256;
    const int wk_gap = file_of(wk) > pf ? file_of(wk) - pf : pf - file_of(wk);
    // The defending king holds the last ranks in front of the pawn, the rook cuts along the sixth.
    if (wk_gap <= 1 && rank_of(wk) >= 6 && rank_of(sk) <= 4 && rank_of(wr) == 5) return 0;
    // The defending king blocks the pawn and the attacker's king and rook are too far to help.
    const int t = pos.side == strong ? 1 : 0;
    if (wk == p + 8 && distance(sk, p) - t >= 2 && distance(sk, wr) - t >= 2) return 0;
    return 256;
}

int scale_factor(const Position& pos, int v) {
    // A value of exactly 0 treats Black as the strong side.
    const int strong = v >= 1 ? WHITE : BLACK;
    // The bare-or-lone-rook rules are tried only when some side has nothing but its king, or its
    // king and one rook.
    if (has_weak_side(pos)) {
        int kpk_scale;
        if (kpk_applies(pos, kpk_scale)) return kpk_scale;
        if (wrong_rook_pawn(pos, strong)) return 0;
        const int r = krpkr_scale(pos, strong);
        if (r != 256) return r;
    }
    if (!pieces(pos, strong, PAWN)) {
        const int s = pawnless_scale(pos, strong);
        if (s != 256) return s;
    }
    if (opposite_bishops_only(pos)) {
        const int p = count(pos, WHITE, PAWN) + count(pos, BLACK, PAWN);
        // Scaled by the total pawns on the board: up to 2 gives 32, up to 4 gives 96, more gives
        // 160.
        return p <= 2 ? 32 : p <= 4 ? 96 : 160;
    }
    return 256;
}

int eval_special_endgame(const Position& pos) {
    if (!has_weak_side(pos) || !both_kings(pos)) return 0;
    for (int strong = WHITE; strong <= BLACK; ++strong) {
        const int score = special_for(pos, strong);
        // White is tried first; a Black score comes back with its sign flipped.
        if (score != 0) return strong == WHITE ? score : -score;
    }
    return 0;
}
