// Move generation in a fixed order: UCI matching, perft output and ordering
// tie-breaks all scan the lists in the order they were written.
#pragma once
#include "attacks.h"
#include "position.h"
#include "types.h"

struct MoveList {
    Move moves[MAX_MOVES];
    std::int32_t count;
};

// Generators append to a caller's buffer (MAX_MOVES long) and return the end.
// The target mask limits quiet pushes and piece destinations.
Move* gen_pawn_moves(const Position& pos, Move* out, Bitboard target, bool captures_only);
Move* gen_piece_moves(const Position& pos, Move* out, int type, Bitboard target);
Move* gen_castling_moves(const Position& pos, Move* out);
Move* gen_pseudo_legal(const Position& pos, Move* out);
// Captures, en-passant captures and every promotion.
Move* gen_captures(const Position& pos, Move* out);
void gen_legal_moves(Position& pos, MoveList& list);

// After make_move: the side that moved still has its king and it is not attacked.
inline bool mover_king_safe(const Position& pos) {
    const Bitboard king = pos.bb[make_piece(pos.side ^ 1, KING)];
    return king && !is_square_attacked(lsb(king), pos.side, pos.all, pos);
}

// The same answer as making the move and asking mover_king_safe, found
// without changing the position: the cheap form for counting leaves.
bool leaves_king_safe(const Position& pos, Move m);

// What a position's moves must respect, found once per position so each move
// is judged without making it.
struct KingSafety {
    Bitboard pinned;    // own men that shield the king from an enemy slider
    Bitboard checkers;  // enemy men giving check
    int king;           // own king square, NO_SQUARE when there is none
};
KingSafety king_safety(const Position& pos);
// The same answer as leaves_king_safe(pos, m), for a KingSafety of pos. It
// is asked for every move perft counts and the search tries, so the common
// cases are inline.
inline bool leaves_king_safe(const Position& pos, const KingSafety& safety, Move m) {
    const int from = move_from(m), kind = move_kind(m);
    // Checks, en passant (two men leave a line) and castling take the full test.
    if (safety.checkers || kind == EP_CAPTURE || kind == KING_CASTLE || kind == QUEEN_CASTLE || safety.king == NO_SQUARE)
        return leaves_king_safe(pos, m);
    if (from == safety.king)
        return !is_square_attacked(move_to(m), pos.side ^ 1, pos.all ^ square_bb(from), pos);
    return !(safety.pinned & square_bb(from)) || (line_bb[from][safety.king] & square_bb(move_to(m)));
}

// The legality test by its definition: make the move, test the mover's king,
// unmake. leaves_king_safe gives the same answer without making the move.
inline bool move_is_legal(Position& pos, Move m) {
    make_move(pos, m);
    const bool legal = mover_king_safe(pos);
    unmake_move(pos, m);
    return legal;
}
