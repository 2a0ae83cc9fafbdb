/*
 * Generates moves into a caller's Move array and returns the end pointer: pawn moves by shifting
 * the whole pawn bitboard, other pieces square by square from their attack sets, castling from the
 * rights and attacked squares. gen_pseudo_legal and gen_captures chain these generators, each
 * continuing from the pointer the last one returned. Legality is a separate filter: king_safety
 * finds checkers and pinned pieces, and leaves_king_safe replays a move on an occupancy bitboard
 * and asks whether any enemy piece then attacks the king.
 */
#include "movegen.h"

namespace {

// Negative deltas shift right; bits pushed off either end are dropped, and file wrap-around is
// left to the callers' masks.
inline Bitboard shift_up(Bitboard b, int delta) { return delta > 0 ? b << delta : b >> -delta; }

inline Move* add_promotions(Move* out, int from, int to, bool capture) {
    const int base = capture ? PROMO_CAP_N : PROMO_N;
    *out++ = make_move_code(from, to, base + 3);
    *out++ = make_move_code(from, to, base + 2);
    *out++ = make_move_code(from, to, base + 1);
    *out++ = make_move_code(from, to, base + 0);
    return out;
}

// Writes each destination of `targets` as a move from to − delta.
inline Move* add_shifted(Move* out, Bitboard targets, int delta, int kind) {
    while (targets) {
        const int to = pop_lsb(targets);
        *out++ = make_move_code(to - delta, to, kind);
    }
    return out;
}

inline Move* add_shifted_promotions(Move* out, Bitboard targets, int delta, bool capture) {
    while (targets) {
        const int to = pop_lsb(targets);
        out = add_promotions(out, to - delta, to, capture);
    }
    return out;
}

// For White a shift of 7 moves a pawn one file toward a, so file-a pawns are masked out first, and
// 9 moves it toward h with file h masked; Black's -7 and -9 mirror this.
struct PawnGeometry {
    int up;                   // square step of a push
    int capture_delta[2];     // the two diagonal steps, in generation order
    Bitboard capture_from[2]; // files a pawn may capture from in that direction
    Bitboard last_rank;
    Bitboard double_step_rank;  // where a double push lands
};

inline PawnGeometry pawn_geometry(int side) {
    if (side == WHITE) return {8, {7, 9}, {~FILE_A_BB, ~FILE_H_BB}, RANK_8_BB, RANK_1_BB << 24};
    return {-8, {-7, -9}, {~FILE_H_BB, ~FILE_A_BB}, RANK_1_BB, RANK_1_BB << 32};
}

inline Move* gen_push_promotions(const Position& pos, Move* out, const PawnGeometry& g) {
    const Bitboard pawns = pos.bb[make_piece(pos.side, PAWN)];
    return add_shifted_promotions(out, shift_up(pawns, g.up) & ~pos.all & g.last_rank, g.up, false);
}

}  // namespace

Move* gen_pawn_moves(const Position& pos, Move* out, Bitboard target, bool captures_only) {
    const PawnGeometry g = pawn_geometry(pos.side);
    const Bitboard pawns = pos.bb[make_piece(pos.side, PAWN)];
    const Bitboard empty = ~pos.all;
    if (!captures_only) {
        // Push promotions ignore target, and single pushes leave out the last rank, so no push
        // appears both as a promotion and as a quiet move.
        out = gen_push_promotions(pos, out, g);
        const Bitboard single = shift_up(pawns, g.up) & empty;
        out = add_shifted(out, single & ~g.last_rank & target, g.up, QUIET);
        // Single pushes that landed one step short of the double-push rank step again: a White
        // pawn on e2 (12) reaches e3 (20), then e4 (28), and the move is recorded from 28 - 16 =
        // 12.
        const Bitboard twice = shift_up(single & shift_up(g.double_step_rank, -g.up), g.up) & empty & target;
        out = add_shifted(out, twice, 2 * g.up, DOUBLE_PUSH);
    }
    const Bitboard enemies = pos.occ[pos.side ^ 1];
    Bitboard hits[2];
    for (int d = 0; d < 2; ++d) hits[d] = shift_up(pawns & g.capture_from[d], g.capture_delta[d]) & enemies;
    for (int d = 0; d < 2; ++d) out = add_shifted_promotions(out, hits[d] & g.last_rank, g.capture_delta[d], true);
    for (int d = 0; d < 2; ++d) out = add_shifted(out, hits[d] & ~g.last_rank, g.capture_delta[d], CAPTURE);
    if (pos.ep != NO_SQUARE) {
        // The squares an enemy pawn on the en-passant square would attack are those our pawns can
        // capture onto it from.
        Bitboard takers = pawn_attacks[pos.side ^ 1][pos.ep] & pawns;
        while (takers) *out++ = make_move_code(pop_lsb(takers), pos.ep, EP_CAPTURE);
    }
    return out;
}

Move* gen_piece_moves(const Position& pos, Move* out, int type, Bitboard target) {
    Bitboard pieces = pos.bb[make_piece(pos.side, type)];
    const Bitboard enemies = pos.occ[pos.side ^ 1];
    while (pieces) {
        const int from = pop_lsb(pieces);
        Bitboard dests = attacks_of(type, from, pos.side, pos.all) & ~pos.occ[pos.side] & target;
        while (dests) {
            const int to = pop_lsb(dests);
            *out++ = make_move_code(from, to, (enemies & square_bb(to)) ? CAPTURE : QUIET);
        }
    }
    return out;
}

Move* gen_castling_moves(const Position& pos, Move* out) {
    const int us = pos.side, them = us ^ 1;
    const int base = us == WHITE ? 0 : 56;
    const int king_side = us == WHITE ? WHITE_OO : BLACK_OO;
    const int queen_side = us == WHITE ? WHITE_OOO : BLACK_OOO;
    auto empty = [&pos, base](int file) { return pos.board[base + file] == EMPTY; };
    auto safe = [&pos, base, them](int file) { return !is_square_attacked(base + file, them, pos.all, pos); };
    // Castling needs the right, the squares between king and rook empty, and the king's square,
    // the one it crosses and the one it lands on unattacked; on the queen side the b-file square
    // must be empty but may be attacked.
    if ((pos.castle & king_side) && empty(5) && empty(6) && safe(4) && safe(5) && safe(6))
        *out++ = make_move_code(base + 4, base + 6, KING_CASTLE);
    if ((pos.castle & queen_side) && empty(1) && empty(2) && empty(3) && safe(4) && safe(3) && safe(2))
        *out++ = make_move_code(base + 4, base + 2, QUEEN_CASTLE);
    return out;
}

Move* gen_pseudo_legal(const Position& pos, Move* out) {
    const Bitboard target = ~pos.occ[pos.side];
    out = gen_pawn_moves(pos, out, target, false);
    // KING is among these types, so the king's ordinary steps come from here and castling adds the
    // rest.
    for (int type = KNIGHT; type <= KING; ++type) out = gen_piece_moves(pos, out, type, target);
    return gen_castling_moves(pos, out);
}

Move* gen_captures(const Position& pos, Move* out) {
    const Bitboard target = pos.occ[pos.side ^ 1];
    out = gen_pawn_moves(pos, out, target, true);
    for (int type = KNIGHT; type <= KING; ++type) out = gen_piece_moves(pos, out, type, target);
    // Captures-only pawn generation skips pushes, so push promotions are added last to keep them
    // in this list.
    return gen_push_promotions(pos, out, pawn_geometry(pos.side));
}

void gen_legal_moves(Position& pos, MoveList& list) {
    Move pseudo[MAX_MOVES];
    const Move* end = gen_pseudo_legal(pos, pseudo);
    const KingSafety safety = king_safety(pos);
    list.count = 0;
    for (const Move* m = pseudo; m != end; ++m)
        if (leaves_king_safe(pos, safety, *m)) list.moves[list.count++] = *m;
}

KingSafety king_safety(const Position& pos) {
    const int us = pos.side, them = us ^ 1;
    const Bitboard kings = pos.bb[make_piece(us, KING)];
    KingSafety s{0, 0, NO_SQUARE};
    // Without a king there are no checkers or pins, and king stays NO_SQUARE.
    if (!kings) return s;
    s.king = lsb(kings);
    const Bitboard* bb = pos.bb + them * 6;
    const Bitboard diagonal = bb[BISHOP] | bb[QUEEN], straight = bb[ROOK] | bb[QUEEN];
    s.checkers = (pawn_attacks[us][s.king] & bb[PAWN]) | (knight_attacks[s.king] & bb[KNIGHT]) |
                 (bishop_attacks(s.king, pos.all) & diagonal) | (rook_attacks(s.king, pos.all) & straight);
    // Enemy sliders that would see the king on an empty board; when exactly one piece lies between
    // and it is ours, it is pinned. shield & (shield - 1) clears the lowest bit, so it is zero for
    // a single piece.
    Bitboard snipers = (bishop_attacks(s.king, 0) & diagonal) | (rook_attacks(s.king, 0) & straight);
    while (snipers) {
        const Bitboard shield = between_bb[s.king][pop_lsb(snipers)] & pos.all;
        if (shield && !(shield & (shield - 1)) && (shield & pos.occ[us])) s.pinned |= shield;
    }
    return s;
}

bool leaves_king_safe(const Position& pos, Move m) {
    const int us = pos.side, them = us ^ 1;
    const int from = move_from(m), to = move_to(m), kind = move_kind(m);
    // Occupancy after the move: the mover leaves from and stands on to, and a captured piece's
    // square stays set because the mover now holds it.
    Bitboard occ = (pos.all ^ square_bb(from)) | square_bb(to);
    Bitboard captured = 0;
    if (kind == EP_CAPTURE) {
        // An en-passant victim stands behind to: White taking on d6 (43) removes d5 (35), so a
        // slider along the fifth rank behind both pawns is now seen.
        captured = square_bb(us == WHITE ? to - 8 : to + 8);
        occ ^= captured;
    } else if (is_capture(m)) {
        captured = square_bb(to);
    } else if (int rook_from, rook_to; castling_rook(kind, us, rook_from, rook_to)) {
        occ ^= square_bb(rook_from) | square_bb(rook_to);
    }
    int king;
    if (piece_type(pos.board[from]) == KING) {
        king = to;
    } else {
        const Bitboard kings = pos.bb[make_piece(us, KING)];
        if (!kings) return false;
        king = lsb(kings);
    }
    const Bitboard* bb = pos.bb + them * 6;
    // The captured piece no longer attacks, so each enemy set but the king's is masked with alive.
    const Bitboard alive = ~captured;
    if (pawn_attacks[us][king] & bb[PAWN] & alive) return false;
    if (knight_attacks[king] & bb[KNIGHT] & alive) return false;
    if (king_attacks[king] & bb[KING]) return false;
    if (bishop_attacks(king, occ) & (bb[BISHOP] | bb[QUEEN]) & alive) return false;
    if (rook_attacks(king, occ) & (bb[ROOK] | bb[QUEEN]) & alive) return false;
    return true;
}
