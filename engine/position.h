// The board record, FEN set-up, incremental make/unmake and Zobrist keys.
#pragma once
#include <string>
#include <string_view>

#include "types.h"

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr int NO_CAPTURE = 6;
constexpr int UNDO_CAPACITY = 1024;

// Values of the position before the move it belongs to.
struct UndoRecord {
    std::int32_t ep;
    std::int32_t castle;
    std::int32_t halfmove;
    std::int32_t captured;  // piece type 0..5, NO_CAPTURE when none
    U64 key;
    U64 pawn_key;
};

struct Position {
    Bitboard bb[12];
    Bitboard occ[2];
    Bitboard all;
    std::int32_t board[64];  // piece index per square, EMPTY when none
    std::int32_t side;
    std::int32_t ep;  // en-passant target square, NO_SQUARE when none
    std::int32_t castle;
    std::int32_t halfmove;
    std::int32_t fullmove;
    std::int32_t hist;  // undo records in use
    U64 key;
    U64 pawn_key;
    PackedScore psqt;  // running sum of pst[piece][square]
    UndoRecord undo[UNDO_CAPACITY];
};

extern U64 zobrist_piece[12][64];
extern U64 zobrist_castle[16];
extern U64 zobrist_ep[8];
extern U64 zobrist_side;
extern const std::int32_t castle_mask[64];

void init_zobrist();

// The rook's squares of a castling move; false for any other kind.
inline bool castling_rook(int kind, int side, int& from, int& to) {
    if (kind != KING_CASTLE && kind != QUEEN_CASTLE) return false;
    const int base = side == WHITE ? 0 : 56;
    from = base + (kind == KING_CASTLE ? 7 : 0);
    to = base + (kind == KING_CASTLE ? 5 : 3);
    return true;
}

// Sets the position up from FEN text. Returns 1 when the text was read, 0 when
// it was cut short (the pieces read so far stay, white to move, no rights) or
// refused (an empty board; see position.cpp for what is refused).
int parse_fen(Position& pos, std::string_view fen);

// The move must be pseudo-legal in pos (as the generators produce them).
void make_move(Position& pos, Move m);
void unmake_move(Position& pos, Move m);
// The search's pass: the other side moves next, nothing else changes but the
// en-passant square and the halfmove clock (fullmove and material untouched).
void make_null_move(Position& pos);
void unmake_null_move(Position& pos);

// Keeps only the newest `keep` undo records, so a long game line never fills
// the stack; repetition look-back needs at most the last 100 plies.
void compact_undo(Position& pos, int keep);

// Keys and packed score recomputed from the pieces (for checks and tests).
U64 compute_key(const Position& pos);
U64 compute_pawn_key(const Position& pos);
PackedScore compute_psqt(const Position& pos);

// UCI text of a move, returned by value so two texts can be printed together.
struct MoveText {
    char text[6];
    const char* c_str() const { return text; }
    std::string str() const { return text; }
};
MoveText move_to_uci(Move m);

std::string board_text(const Position& pos);  // the "d" diagram
void print_board(const Position& pos);
