// Basic engine types shared by every unit: bitboards, squares, pieces,
// packed middle-game/end-game scores and the 16-bit move encoding.
#pragma once
#include <cstdint>

using U64 = std::uint64_t;
using Bitboard = std::uint64_t;

// Squares a1 = 0 ... h8 = 63; bit n of a bitboard is square n.
constexpr int NO_SQUARE = 64;

// Piece index = colour * 6 + type; 12 marks an empty square.
enum Color : int { WHITE = 0, BLACK = 1 };
enum PieceType : int { PAWN = 0, KNIGHT = 1, BISHOP = 2, ROOK = 3, QUEEN = 4, KING = 5 };
constexpr int EMPTY = 12;
constexpr const char* PIECE_LETTERS = "PNBRQKpnbrqk";
constexpr int make_piece(int color, int type) { return color * 6 + type; }
constexpr int piece_color(int piece) { return piece / 6; }
constexpr int piece_type(int piece) { return piece % 6; }

// Castling rights bits.
constexpr int WHITE_OO = 1, WHITE_OOO = 2, BLACK_OO = 4, BLACK_OOO = 8;

// Middle-game and end-game values in one signed 32-bit integer:
// end game * 65536 + middle game. Added and subtracted as whole integers.
using PackedScore = std::int32_t;
constexpr PackedScore make_score(int mg, int eg) {
    return static_cast<PackedScore>(static_cast<std::uint32_t>(eg) * 65536u + static_cast<std::uint32_t>(mg));
}
constexpr int mg_value(PackedScore s) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(s) & 0xFFFFu)); }
constexpr int eg_value(PackedScore s) { return (s - mg_value(s)) / 65536; }

// Move: from in bits 0-5, to in bits 6-11, kind in bits 12-15.
using Move = std::uint16_t;
enum MoveKind : int {
    QUIET = 0, DOUBLE_PUSH = 1, KING_CASTLE = 2, QUEEN_CASTLE = 3, CAPTURE = 4, EP_CAPTURE = 5,
    PROMO_N = 8, PROMO_B = 9, PROMO_R = 10, PROMO_Q = 11,
    PROMO_CAP_N = 12, PROMO_CAP_B = 13, PROMO_CAP_R = 14, PROMO_CAP_Q = 15
};
constexpr Move NO_MOVE = 0;
constexpr Move NULL_MOVE = 65;  // b1 -> b1, kind 0: the search's null move
constexpr Move make_move_code(int from, int to, int kind) { return static_cast<Move>(from | (to << 6) | (kind << 12)); }
constexpr int move_from(Move m) { return m & 63; }
constexpr int move_to(Move m) { return (m >> 6) & 63; }
constexpr int move_kind(Move m) { return m >> 12; }
constexpr bool is_capture(Move m) { return (move_kind(m) & 4) != 0; }
constexpr bool is_promotion(Move m) { return (move_kind(m) & 8) != 0; }
constexpr int promotion_type(Move m) { return (move_kind(m) & 3) + 1; }

static_assert(mg_value(make_score(-5, 7)) == -5 && eg_value(make_score(-5, 7)) == 7, "packed score halves");
static_assert(mg_value(make_score(300, -200)) == 300 && eg_value(make_score(300, -200)) == -200, "packed score halves");

// Bitboard helpers: one instruction each with -mpopcnt.
inline int popcount(Bitboard b) { return __builtin_popcountll(b); }
inline int lsb(Bitboard b) { return __builtin_ctzll(b); }  // b must not be 0
inline int pop_lsb(Bitboard& b) { int sq = lsb(b); b &= b - 1; return sq; }
constexpr Bitboard square_bb(int sq) { return 1ULL << sq; }
constexpr int file_of(int sq) { return sq & 7; }
constexpr int rank_of(int sq) { return sq >> 3; }
constexpr Bitboard FILE_A_BB = 0x0101010101010101ULL;
constexpr Bitboard FILE_H_BB = FILE_A_BB << 7;
constexpr Bitboard RANK_1_BB = 0xFFULL;
constexpr Bitboard RANK_8_BB = RANK_1_BB << 56;

// Capacity of every move buffer. Set-up refuses men that could ever need
// more (see parse_fen); a game position needs at most a few hundred.
constexpr int MAX_MOVES = 512;

