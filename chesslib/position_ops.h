// Bitboard work on one position (Board::State), shared by the library's units.
// Not part of the public interface: include "chesslib/board.h" instead.
#pragma once

#include "chesslib/board.h"

#include <cstdint>

namespace chess::detail {

using Bitboard = std::uint64_t;
using State = Board::State;

constexpr Bitboard bit(Square sq) { return Bitboard{1} << sq; }
inline int lsb(Bitboard b) { return __builtin_ctzll(b); }
inline int msb(Bitboard b) { return 63 - __builtin_clzll(b); }
inline int popcount(Bitboard b) { return __builtin_popcountll(b); }
inline int pop_lsb(Bitboard& b) {
    int sq = lsb(b);
    b &= b - 1;
    return sq;
}

constexpr Bitboard RANK_1 = 0xFFull;
constexpr Bitboard RANK_8 = RANK_1 << 56;
constexpr Bitboard FILE_A = 0x0101010101010101ull;
constexpr Bitboard LIGHT_SQUARES = 0x55AA55AA55AA55AAull;
constexpr Bitboard DARK_SQUARES = ~LIGHT_SQUARES;

inline int idx(PieceType t) { return static_cast<int>(t); }
inline int idx(Color c) { return static_cast<int>(c); }

inline Bitboard occupied(const State& s) { return s.by_color[0] | s.by_color[1]; }
inline Bitboard pieces_of(const State& s, PieceType t, Color c) { return s.by_type[idx(t)] & s.by_color[idx(c)]; }

Bitboard knight_attacks(Square sq);
Bitboard king_attacks(Square sq);
// Squares a pawn of `color` on `sq` attacks.
Bitboard pawn_attacks(Color color, Square sq);
Bitboard bishop_attacks(Square sq, Bitboard occ);
Bitboard rook_attacks(Square sq, Bitboard occ);
// Squares strictly between two squares on a line (0 if not on a line).
Bitboard between(Square a, Square b);

std::optional<PieceType> type_at(const State& s, Square sq);
void put_piece(State& s, Square sq, PieceType t, Color c);
void clear_square(State& s, Square sq);

// Pieces of `by` attacking `sq` when the board is `occ` and `by`'s men are limited to `mask`.
Bitboard attackers(const State& s, Color by, Square sq, Bitboard occ, Bitboard mask = ~Bitboard{0});

// Castling rights backed by king and rook on their home squares.
std::uint8_t backed_castling(const State& s);
// Is the stored en-passant square one a double push could have left (square and the one
// behind it empty, the pushed pawn in front)?
bool ep_square_plausible(const State& s);
// An enemy pawn of the side to move stands beside the pushed pawn.
bool ep_capture_adjacent(const State& s);
// A legal en-passant capture exists.
bool ep_capture_legal(const State& s);

// Room for any legal position (at most 218 moves) and for the crowded boards an editor can
// make; beyond that further moves are dropped rather than written out of bounds.
struct MoveList {
    static constexpr int CAPACITY = 1024;
    union {
        Move moves[CAPACITY]; // left uninitialised: only the first `size` are ever read
    };
    int size = 0;
    MoveList() {}
    void add(Square from, Square to, std::optional<PieceType> promo = std::nullopt) {
        if (size < CAPACITY) moves[size++] = Move(from, to, promo);
    }
    const Move* begin() const { return moves; }
    const Move* end() const { return moves + size; }
};

void generate_legal(const State& s, MoveList& out);
// Only the legal moves from a square of `from_mask` to a square of `to_mask`.
void generate_legal(const State& s, Bitboard from_mask, Bitboard to_mask, MoveList& out);
bool has_legal_move(const State& s);
bool is_legal_move(const State& s, const Move& m);
bool in_check(const State& s);
// Applies a move known to be legal (or the null move) to s.
void apply_move(State& s, const Move& m);

} // namespace chess::detail
