#include "chess_gui/analysis/san_parser.h"

#include "chess_gui/analysis/text_trim.h"

namespace analysis {

namespace {

bool is_one_of(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// [NBRQK]? square [-x] square [NBRQ]? and nothing else.
std::optional<chess::Move> from_to_move(std::string_view t) {
    if (!t.empty() && is_one_of(t.front(), "NBRQK")) t.remove_prefix(1);
    if (t.size() < 5 || t.size() > 6 || !is_one_of(t[2], "-x")) return std::nullopt;
    const auto from = chess::parse_square(t.substr(0, 2));
    const auto to = chess::parse_square(t.substr(3, 2));
    if (!from || !to) return std::nullopt;
    std::optional<chess::PieceType> promotion;
    if (t.size() == 6) {
        if (!is_one_of(t[5], "NBRQ")) return std::nullopt;
        promotion = chess::piece_type_from_letter(t[5]);
    }
    return chess::Move(*from, *to, promotion);
}

}  // namespace

std::optional<chess::Move> parse_played_move(const chess::Board& board, std::string_view text) {
    std::string_view t = trimmed(text);
    if (t.empty()) return std::nullopt;
    // The rules library also reads "Pe4" as a pawn move and "--" as the null move;
    // neither is a move this reader accepts.
    if (t.front() != 'P') {
        const auto san = board.parse_san(t);
        if (san && !san->is_null()) return san;
    }
    while (!t.empty() && (t.back() == '+' || t.back() == '#')) t.remove_suffix(1);
    const bool white = board.turn() == chess::Color::White;
    const chess::Square king_home = white ? chess::make_square(4, 0) : chess::make_square(4, 7);
    if (t == "O-O" || t == "0-0") return chess::Move(king_home, king_home + 2);
    if (t == "O-O-O" || t == "0-0-0") return chess::Move(king_home, king_home - 2);
    return from_to_move(t);
}

}  // namespace analysis
