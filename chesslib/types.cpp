/*
 * Letters and text forms for the base types: piece letters in both directions, FEN symbols, square
 * names and UCI move text, none of it looking at a position.
 */
#include "chesslib/types.h"

#include <cctype>

namespace chess {

// Indexes the literal by the enum value, so the type must be one of the six declared values.
char piece_type_letter(PieceType type) { return "pnbrqk"[static_cast<int>(type)]; }

std::optional<PieceType> piece_type_from_letter(char c) {
    switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'p': return PieceType::Pawn;
    case 'n': return PieceType::Knight;
    case 'b': return PieceType::Bishop;
    case 'r': return PieceType::Rook;
    case 'q': return PieceType::Queen;
    case 'k': return PieceType::King;
    default: return std::nullopt;
    }
}

char Piece::symbol() const {
    char c = piece_type_letter(type);
    return color == Color::White ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
}

std::optional<Piece> Piece::from_symbol(char c) {
    auto type = piece_type_from_letter(c);
    if (!type) return std::nullopt;
    // Case alone picks the colour: 'N' is a White knight, 'n' a Black one.
    return Piece{*type, std::isupper(static_cast<unsigned char>(c)) ? Color::White : Color::Black};
}

std::string square_name(Square sq) {
    if (!is_valid_square(sq)) return "-";
    // File and rank come from the square number: 28 gives file 4 and rank 3, so "e4".
    return {static_cast<char>('a' + square_file(sq)), static_cast<char>('1' + square_rank(sq))};
}

std::optional<Square> parse_square(std::string_view text) {
    if (text.size() != 2 || text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8') return std::nullopt;
    return make_square(text[0] - 'a', text[1] - '1');
}

std::string Move::uci() const {
    if (is_null()) return "0000";
    std::string s = square_name(from) + square_name(to);
    if (promotion) s += piece_type_letter(*promotion);
    return s;
}

std::optional<Move> Move::from_uci(std::string_view text) {
    // Tested first, since the from == to check below would otherwise refuse it.
    if (text == "0000") return Move::null();
    if (text.size() != 4 && text.size() != 5) return std::nullopt;
    auto from = parse_square(text.substr(0, 2));
    auto to = parse_square(text.substr(2, 2));
    // A move from a square to itself is refused, so "e2e2" gives nullopt.
    if (!from || !to || *from == *to) return std::nullopt;
    std::optional<PieceType> promo;
    if (text.size() == 5) {
        promo = piece_type_from_letter(text[4]);
        // Either case is read ("e7e8Q"), but only knight, bishop, rook or queen are accepted; the
        // rank of the move is not checked here.
        if (!promo || *promo == PieceType::Pawn || *promo == PieceType::King) return std::nullopt;
    }
    return Move(*from, *to, promo);
}

} // namespace chess
