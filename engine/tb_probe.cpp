/*
 * Generates moves and checks the rules on TbPosition, and builds the three probes on top of the
 * table lookups. syzygy_probe_wdl tries captures first with tb_capture_search, an alpha-beta
 * search over captures whose standing value at each node is the stored WDL, and keeps the better
 * of capture and table. syzygy_probe_dtz starts from that WDL and takes one of three routes: it
 * derives a distance from a zeroing move, reads the DTZ table, or searches one ply when the table
 * stores only the other side to move. syzygy_probe_root scores every legal root move the same way
 * and picks one. `success` carries through all of them: 0 fails, 1 means the table value stands, 2
 * means a capture or pawn move decided it.
 */
#include "tb_probe.h"

#include <climits>

#include "attacks.h"
#include "tb_decode.h"
#include "tb_registry.h"

namespace {

constexpr std::uint64_t EDGE_RANKS = 0xFF000000000000FFull;
// Marks illegal root moves, so both choosers skip them.
constexpr int NOT_SCORED = 32767;

std::uint64_t bit(int sq) { return std::uint64_t(1) << sq; }
std::uint64_t us_of(const TbPosition& p) { return p.turn ? p.white : p.black; }
std::uint64_t them_of(const TbPosition& p) { return p.turn ? p.black : p.white; }
std::uint64_t occupancy(const TbPosition& p) { return p.white | p.black; }

// The squares a pawn of the given colour on `sq` attacks.
std::uint64_t pawn_attack_set(bool white, int sq) { return pawn_attacks[white ? WHITE : BLACK][sq]; }

// True when a piece of `attackers` (white when `white`) attacks `sq`; kings excluded.
bool attacked(const TbPosition& p, int sq, std::uint64_t attackers, bool white) {
    const std::uint64_t occ = occupancy(p);
    if (rook_attacks(sq, occ) & (p.rooks | p.queens) & attackers) return true;
    if (bishop_attacks(sq, occ) & (p.bishops | p.queens) & attackers) return true;
    if (knight_attacks[sq] & p.knights & attackers) return true;
    // A pawn of the attacking colour hits sq exactly when a pawn of the other colour standing on
    // sq would hit its square.
    return pawn_attack_set(!white, sq) & p.pawns & attackers;
}

// Moves past `end` are dropped instead of written.
struct MoveSink {
    TbMove* at;
    TbMove* end;
    void add(int from, int to, int promotion = TB_PROMOTE_NONE) {
        if (at < end) *at++ = tb_make_move(from, to, promotion);
    }
};

// Lists pseudo-legal moves of the side to move; legality is checked later, when each move is
// played.
TbMove* generate(const TbPosition& p, TbMove* moves, int room, bool captures_only) {
    MoveSink out{moves, moves + room};
    const std::uint64_t us = us_of(p), them = them_of(p), occ = occupancy(p);
    // captures_only restricts targets to enemy pieces.
    const std::uint64_t target = captures_only ? them : ~us;
    auto pieces = [&](std::uint64_t set, int type) {
        for (; set; set &= set - 1) {
            const int from = __builtin_ctzll(set);
            for (std::uint64_t to = attacks_of(type, from, WHITE, occ) & target; to; to &= to - 1)
                out.add(from, __builtin_ctzll(to));
        }
    };
    pieces(p.kings & us, KING);
    pieces(p.queens & us, QUEEN);
    pieces(p.rooks & us, ROOK);
    pieces(p.bishops & us, BISHOP);
    pieces(p.knights & us, KNIGHT);
    const bool white = p.turn;
    for (std::uint64_t set = p.pawns & us; set; set &= set - 1) {
        const int from = __builtin_ctzll(set);
        const std::uint64_t attacks = pawn_attack_set(white, from);
        // En passant is listed in both modes.
        if (p.ep && (attacks & bit(p.ep))) out.add(from, p.ep);
        std::uint64_t to_set = attacks & them;
        if (!captures_only) {
            const int one = white ? from + 8 : from - 8;
            // A push needs an empty square, and the double push sits inside this test, so the
            // square it passes must be empty too.
            if (one >= 0 && one < 64 && !(occ & bit(one))) {
                to_set |= bit(one);
                const int start_rank = white ? 1 : 6;
                const int two = white ? from + 16 : from - 16;
                if ((from >> 3) == start_rank && !(occ & bit(two))) to_set |= bit(two);
            }
        }
        for (; to_set; to_set &= to_set - 1) {
            const int to = __builtin_ctzll(to_set);
            // Every pawn move onto an edge rank, push or capture, becomes four promotions.
            if (bit(to) & EDGE_RANKS) {
                for (int promotion : {TB_PROMOTE_QUEEN, TB_PROMOTE_KNIGHT, TB_PROMOTE_ROOK, TB_PROMOTE_BISHOP})
                    out.add(from, to, promotion);
            } else {
                out.add(from, to);
            }
        }
    }
    return out.at;
}

// These are the moves that reset the rule-50 counter.
bool is_zeroing(const TbPosition& p, TbMove m) {
    return tb_is_capture(p, m) || tb_is_en_passant(p, m) || tb_mover_type(p, m) == TB_PAWN;
}

bool has_legal_move(const TbPosition& p) {
    TbMove moves[TB_MOVE_LIST];
    return tb_list_legal(p, moves) != moves;
}

bool is_checkmate(const TbPosition& p) { return tb_in_check(p) && !has_legal_move(p); }

}  // namespace

bool tb_is_capture(const TbPosition& p, TbMove m) { return them_of(p) & bit(tb_move_to(m)); }

bool tb_is_en_passant(const TbPosition& p, TbMove m) {
    return p.ep && tb_move_to(m) == p.ep && (p.pawns & us_of(p) & bit(tb_move_from(m)));
}

int tb_mover_type(const TbPosition& p, TbMove m) {
    const std::uint64_t from = bit(tb_move_from(m));
    if (!(us_of(p) & from)) return 0;
    if (p.pawns & from) return TB_PAWN;
    if (p.knights & from) return TB_KNIGHT;
    if (p.bishops & from) return TB_BISHOP;
    if (p.rooks & from) return TB_ROOK;
    if (p.queens & from) return TB_QUEEN;
    if (p.kings & from) return TB_KING;
    return 0;
}

TbMove* tb_list_captures(const TbPosition& p, TbMove* moves) { return generate(p, moves, TB_CAPTURE_LIST, true); }
TbMove* tb_list_moves(const TbPosition& p, TbMove* moves) { return generate(p, moves, TB_MOVE_LIST, false); }

// Compacts in place, keeping each move whose child passes tb_play_move's legality check.
TbMove* tb_list_legal(const TbPosition& p, TbMove* moves) {
    TbMove* end = tb_list_moves(p, moves);
    TbMove* kept = moves;
    for (TbMove* m = moves; m < end; ++m) {
        TbPosition child;
        if (tb_play_move(child, p, *m)) *kept++ = *m;
    }
    return kept;
}

bool tb_play_move(TbPosition& t, const TbPosition& p, TbMove m) {
    const int from = tb_move_from(m), to = tb_move_to(m), promotion = tb_move_promotes(m);
    const std::uint64_t f = bit(from), b = bit(to);
    t = p;
    t.turn = !p.turn;
    for (std::uint64_t* board : {&t.white, &t.black, &t.kings, &t.queens, &t.rooks, &t.bishops, &t.knights, &t.pawns})
        *board = (*board & f) ? (*board & ~f) | b : *board & ~b;
    t.ep = 0;
    if (promotion) {
        t.pawns &= ~b;
        switch (promotion) {
            case TB_PROMOTE_ROOK: t.rooks |= b; break;
            case TB_PROMOTE_BISHOP: t.bishops |= b; break;
            case TB_PROMOTE_KNIGHT: t.knights |= b; break;
            // Any other promotion code gives a queen.
            default: t.queens |= b; break;
        }
        t.rule50 = 0;
    } else if (p.pawns & f) {
        t.rule50 = 0;
        // The en-passant square is set only when an enemy pawn can capture onto it. For example,
        // e2-e4 sets e3 (20) only with a black pawn on d4 or f4.
        if ((from >> 3) == 1 && (to >> 3) == 3 && (pawn_attack_set(true, from + 8) & p.pawns & p.black))
            t.ep = static_cast<std::uint8_t>(from + 8);
        else if ((from >> 3) == 6 && (to >> 3) == 4 && (pawn_attack_set(false, from - 8) & p.pawns & p.white))
            t.ep = static_cast<std::uint8_t>(from - 8);
        else if (p.ep && to == p.ep) {
            // The captured pawn stands one rank behind the target square, seen from the mover.
            const std::uint64_t captured = bit(p.turn ? to - 8 : to + 8);
            t.white &= ~captured;
            t.black &= ~captured;
            t.pawns &= ~captured;
        }
    } else {
        // Saturates instead of wrapping, so a long clock never reads as a reset.
        t.rule50 = (occupancy(p) & b) ? 0 : static_cast<std::uint8_t>(p.rule50 < 255 ? p.rule50 + 1 : 255);
    }
    // Reports whether the side that just moved left its king unattacked; `t` is filled either way.
    return tb_position_legal(t);
}

bool tb_position_legal(const TbPosition& p) {
    // turn has already passed, so the side not to move is the one tested.
    const bool mover_white = !p.turn;
    const std::uint64_t mover = mover_white ? p.white : p.black;
    const std::uint64_t to_move = mover_white ? p.black : p.white;
    const std::uint64_t king = p.kings & mover;
    if (!king) return false;
    const int sq = __builtin_ctzll(king);
    // Kings are left out of attacked, so adjacent kings are checked here.
    if (king_attacks[sq] & p.kings & to_move) return false;
    return !attacked(p, sq, to_move, !mover_white);
}

bool tb_in_check(const TbPosition& p) {
    const std::uint64_t king = p.kings & us_of(p);
    if (!king) return false;
    return attacked(p, __builtin_ctzll(king), them_of(p), !p.turn);
}

bool tb_position_valid(const TbPosition& p) {
    if (__builtin_popcountll(p.kings) != 2 || __builtin_popcountll(p.kings & p.white) != 1) return false;
    if (p.white & p.black) return false;
    const std::uint64_t types[6] = {p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns};
    std::uint64_t all = 0;
    for (std::uint64_t t : types) {
        // A square on two type boards fails.
        if (all & t) return false;
        all |= t;
    }
    if (p.pawns & EDGE_RANKS) return false;
    // Each coloured square must have a type, and each typed square a colour.
    if (all != (p.white | p.black)) return false;
    return tb_position_legal(p);
}

int tb_capture_search(const TbPosition& p, int alpha, int beta, int& success) {
    TbMove moves[TB_CAPTURE_LIST];
    TbMove* end = tb_list_captures(p, moves);
    for (TbMove* m = moves; m < end; ++m) {
        TbPosition child;
        if (!tb_play_move(child, p, *m)) continue;
        // Negamax: the child's window and score are negated.
        const int v = -tb_capture_search(child, -beta, -alpha, success);
        if (success == 0) return 0;
        if (v > alpha) {
            if (v >= beta) return v;
            alpha = v;
        }
    }
    // After the captures, p's stored WDL is the value of making no capture, and the larger of it
    // and alpha is returned.
    const int v = tb_lookup(p, 0, success, TB_WDL);
    if (success == 0) return 0;
    return alpha > v ? alpha : v;
}

int syzygy_probe_wdl(const TbPosition& p, int& success) {
    success = 1;
    // -3 lies below every WDL value, so the first legal capture always records.
    int best_capture = -3, best_ep = -3;
    TbMove moves[TB_CAPTURE_LIST];
    TbMove* end = tb_list_captures(p, moves);
    for (TbMove* m = moves; m < end; ++m) {
        TbPosition child;
        if (!tb_play_move(child, p, *m)) continue;
        // The window only asks whether a capture beats the best found so far.
        const int v = -tb_capture_search(child, -2, -best_capture, success);
        if (success == 0) return 0;
        if (v > best_capture) {
            // A capture that wins outright settles the probe.
            if (v == 2) {
                success = 2;
                return 2;
            }
            // En passant captures are tracked apart from other captures and weighed against the
            // table separately below.
            if (tb_is_en_passant(p, *m)) {
                if (v > best_ep) best_ep = v;
            } else {
                best_capture = v;
            }
        }
    }
    const int v = tb_lookup(p, 0, success, TB_WDL);
    if (success == 0) return 0;
    if (best_ep > best_capture) {
        if (best_ep > v) {
            success = 2;
            return best_ep;
        }
        best_capture = best_ep;
    }
    // A capture at least as good as the table value is the result; success becomes 2 only for a
    // winning capture.
    if (best_capture >= v) {
        success = best_capture > 0 ? 2 : 1;
        return best_capture;
    }
    // The table says draw and an en passant capture was recorded. If no other move is legal and
    // the side is not in check, that capture is forced, so its value replaces the draw.
    if (best_ep > -3 && v == 0) {
        TbMove all[TB_MOVE_LIST];
        TbMove* all_end = tb_list_moves(p, all);
        bool other_legal = false;
        for (TbMove* m = all; m < all_end && !other_legal; ++m) {
            if (tb_is_en_passant(p, *m)) continue;
            TbPosition child;
            other_legal = tb_play_move(child, p, *m);
        }
        if (!other_legal && !tb_in_check(p)) {
            success = 2;
            return best_ep;
        }
    }
    return v;
}

int syzygy_probe_dtz(const TbPosition& p, int& success) {
    const int w = syzygy_probe_wdl(p, success);
    if (success == 0 || w == 0) return 0;
    // A capture decided the result, so the distance comes from WDL_TO_DTZ alone.
    if (success == 2) return WDL_TO_DTZ[w + 2];

    TbMove legal[TB_MOVE_LIST];
    TbMove* legal_end = w > 0 ? tb_list_legal(p, legal) : legal;
    // A winning pawn push that keeps the win also zeroes the clock, so the WDL-based distance
    // applies.
    if (w > 0) {
        for (TbMove* m = legal; m < legal_end; ++m) {
            if (tb_mover_type(p, *m) != TB_PAWN || tb_is_capture(p, *m) || tb_is_en_passant(p, *m)) continue;
            TbPosition child;
            // The move comes from tb_list_legal, so the legality result is not needed.
            tb_play_move(child, p, *m);
            const int v = -syzygy_probe_wdl(child, success);
            if (success == 0) return 0;
            if (v == w) return WDL_TO_DTZ[w + 2];
        }
    }
    const int d = tb_lookup(p, w, success, TB_DTZ);
    // The stored distance is added beyond WDL_TO_DTZ's value, away from zero, with the sign of w.
    if (success >= 0) return w > 0 ? WDL_TO_DTZ[w + 2] + d : WDL_TO_DTZ[w + 2] - d;

    // The table stores the other side to move: one ply of search instead.
    int best = w > 0 ? INT_MAX : WDL_TO_DTZ[w + 2];
    TbMove* begin = legal;
    TbMove* end = legal_end;
    // For a loss `legal` was not filled above, so every pseudo-legal move is listed here; illegal
    // ones are skipped below.
    if (w < 0) end = tb_list_moves(p, legal);
    for (TbMove* m = begin; m < end; ++m) {
        // Zeroing moves were already covered by the WDL checks.
        if (is_zeroing(p, *m)) continue;
        TbPosition child;
        if (!tb_play_move(child, p, *m)) continue;
        int child_success;
        const int v = -syzygy_probe_dtz(child, child_success);
        if (child_success == 0) {
            success = 0;
            return 0;
        }
        if (v == 1 && is_checkmate(child))
            best = 1;
        else if (w > 0) {
            // A win keeps the shortest positive distance, plus one ply.
            if (v > 0 && v + 1 < best) best = v + 1;
        } else if (v - 1 < best) {
            best = v - 1;
        }
    }
    // No move kept the win: only damaged tables get here.
    success = best == INT_MAX ? 0 : 1;
    return success ? best : 0;
}

TbMove syzygy_probe_root(const TbPosition& p, int* root_dtz) {
    int success;
    const int d = syzygy_probe_dtz(p, success);
    if (success == 0) return TB_RESULT_FAILED;
    if (root_dtz) *root_dtz = d;

    TbMove moves[TB_MOVE_LIST];
    int scores[TB_MOVE_LIST];
    TbMove* end = tb_list_moves(p, moves);
    const int count = static_cast<int>(end - moves);
    int zero_scores = 0;
    for (int i = 0; i < count; ++i) {
        TbPosition child;
        if (!tb_play_move(child, p, moves[i])) {
            scores[i] = NOT_SCORED;
            continue;
        }
        int v;
        // A winning move that mates scores 1.
        if (d > 0 && is_checkmate(child)) {
            v = 1;
        } else if (child.rule50 != 0) {
            v = -syzygy_probe_dtz(child, success);
            if (v > 0) ++v;
            else if (v < 0) --v;
        } else {
            // For a zeroing move, the distance follows from the child's WDL alone.
            v = WDL_TO_DTZ[-syzygy_probe_wdl(child, success) + 2];
        }
        if (success == 0) return TB_RESULT_FAILED;
        scores[i] = v;
        zero_scores += v == 0;
    }
    int chosen = -1;
    // A win picks the smallest positive score.
    if (d > 0) {
        for (int i = 0; i < count; ++i)
            if (scores[i] != NOT_SCORED && scores[i] > 0 && (chosen < 0 || scores[i] < scores[chosen])) chosen = i;
        return chosen < 0 ? TB_RESULT_FAILED : moves[chosen];
    }
    // A loss picks the most negative score; with no negative score, the result is
    // TB_RESULT_CHECKMATE.
    if (d < 0) {
        for (int i = 0; i < count; ++i)
            if (scores[i] != NOT_SCORED && scores[i] < 0 && (chosen < 0 || scores[i] < scores[chosen])) chosen = i;
        return chosen < 0 ? TB_RESULT_CHECKMATE : moves[chosen];
    }
    if (zero_scores == 0) return TB_RESULT_STALEMATE;
    // The material key, seen from the other side, picks one drawing move by remainder: 3 drawing
    // moves and a key of 7 choose the second.
    std::uint64_t pick = tb_material_key(p, !p.turn) % static_cast<std::uint64_t>(zero_scores);
    for (int i = 0; i < count; ++i)
        if (scores[i] == 0 && pick-- == 0) return moves[i];
    return TB_RESULT_FAILED;
}
