// Base types of the rules library: colours, pieces, squares and moves.
//
// Squares are numbered a1 = 0, b1 = 1, ..., h1 = 7, a2 = 8, ..., h8 = 63 everywhere in the
// library. Text is UTF-8 in std::string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace chess {

enum class Color : std::uint8_t { White = 0, Black = 1 };

constexpr Color opposite(Color c) { return c == Color::White ? Color::Black : Color::White; }

// Declared in value order: Pawn = 0 ... King = 5 (used as table indices).
enum class PieceType : std::uint8_t { Pawn = 0, Knight, Bishop, Rook, Queen, King };

// Lower-case letter of a piece type: 'p', 'n', 'b', 'r', 'q', 'k'.
char piece_type_letter(PieceType type);
// 'p'/'P' ... 'k'/'K' (either case) to a type; nullopt for anything else.
std::optional<PieceType> piece_type_from_letter(char c);

struct Piece {
    PieceType type = PieceType::Pawn;
    Color color = Color::White;

    // FEN letter: upper case for White ("P", "N", ...), lower case for Black.
    char symbol() const;
    // Inverse of symbol(); nullopt for a character that names no piece.
    static std::optional<Piece> from_symbol(char c);

    friend bool operator==(Piece a, Piece b) { return a.type == b.type && a.color == b.color; }
    friend bool operator!=(Piece a, Piece b) { return !(a == b); }
};

using Square = int;

constexpr int square_file(Square sq) { return sq & 7; }  // 0 = a-file
constexpr int square_rank(Square sq) { return sq >> 3; } // 0 = first rank
constexpr Square make_square(int file, int rank) { return rank * 8 + file; }
constexpr bool is_valid_square(int sq) { return sq >= 0 && sq < 64; }
// 0..63 to "a1".."h8"; "-" for anything out of range.
std::string square_name(Square sq);
// "e4" to 28; nullopt unless the text is exactly a file letter and a rank digit.
std::optional<Square> parse_square(std::string_view text);

// A move as the squares it joins. Castling is the king's two-square move (e1g1, e1c1,
// e8g8, e8c8). The null move ("0000", "--" in PGN) has from == to == 0.
struct Move {
    Square from = 0;
    Square to = 0;
    std::optional<PieceType> promotion;

    Move() = default;
    Move(Square from_sq, Square to_sq, std::optional<PieceType> promo = std::nullopt)
        : from(from_sq), to(to_sq), promotion(promo) {}

    static Move null() { return Move(); }
    bool is_null() const { return from == 0 && to == 0 && !promotion; }

    // "e2e4", "e7e8q", "0000" for the null move.
    std::string uci() const;
    // Reads UCI move syntax only ([a-h][1-8][a-h][1-8][nbrq]? or "0000"); says nothing about
    // legality (see Board::parse_uci for that). The promotion letter may be upper case.
    static std::optional<Move> from_uci(std::string_view text);

    friend bool operator==(const Move& a, const Move& b) {
        return a.from == b.from && a.to == b.to && a.promotion == b.promotion;
    }
    friend bool operator!=(const Move& a, const Move& b) { return !(a == b); }
    // Orders by from, to, promotion (none first); useful for sets and maps.
    friend bool operator<(const Move& a, const Move& b) { return a.key() < b.key(); }

    // A compact number that identifies the move (for hashing and ordering).
    int key() const { return (from << 9) | (to << 3) | (promotion ? 1 + int(*promotion) : 0); }
};

} // namespace chess

template <>
struct std::hash<chess::Move> {
    std::size_t operator()(const chess::Move& m) const noexcept { return std::hash<int>()(m.key()); }
};
