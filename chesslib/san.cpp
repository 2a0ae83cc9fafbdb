// Move text: SAN writing and lenient SAN reading, UCI reading with legality.
#include "chesslib/board.h"

#include "chesslib/position_ops.h"

#include <cctype>

namespace chess {

using namespace detail;

namespace {

char upper_letter(PieceType t) { return static_cast<char>(std::toupper(static_cast<unsigned char>(piece_type_letter(t)))); }

std::string check_suffix(const State& before, const Move& move) {
    State after = before;
    apply_move(after, move);
    if (!in_check(after)) return "";
    return has_legal_move(after) ? "+" : "#";
}

// The width of a dash at `at` that some writers put in castling: "-", or U+2010 to U+2015
// (hyphens and dashes) or U+2212 (minus). 0 for anything else.
std::size_t dash_width(std::string_view s, std::size_t at) {
    if (s[at] == '-') return 1;
    if (s[at] != '\xE2' || at + 2 >= s.size()) return 0;
    const auto c = static_cast<unsigned char>(s[at + 2]);
    if (s[at + 1] == '\x80') return c >= 0x90 && c <= 0x95 ? 3 : 0;
    return s[at + 1] == '\x88' && c == 0x92 ? 3 : 0;
}

// Some writers put castling as the king moved onto its own rook ("e1h1", "Ke8-a8"): the king's
// castling move to that side, whether or not it is legal here; nullopt when `from` is not the king
// on its home square or `to` holds no rook of its side on that rank. A king never moves onto a
// piece of its own, so no other move is written this way.
std::optional<Move> castling_onto_own_rook(const State& st, Square from, Square to) {
    const Square home = st.turn == Color::White ? 4 : 60;
    const bool king_home = from == home && (pieces_of(st, PieceType::King, st.turn) & bit(from));
    const bool own_rook = square_rank(to) == square_rank(from) && (pieces_of(st, PieceType::Rook, st.turn) & bit(to));
    if (!king_home || !own_rook) return std::nullopt;
    return Move(from, to > from ? from + 2 : from - 2);
}

// The move text without mate written as a word glued to it ("Qh4mate", "Qh4checkmate").
[[gnu::noinline]] std::string_view without_mate_word(std::string_view text) {
    constexpr std::string_view MATE = "mate", CHECK = "check";
    if (text.size() <= MATE.size() || text.substr(text.size() - MATE.size()) != MATE) return text;
    text.remove_suffix(MATE.size());
    if (text.size() > CHECK.size() && text.substr(text.size() - CHECK.size()) == CHECK) text.remove_suffix(CHECK.size());
    return text;
}

} // namespace

bool is_null_move_text(std::string_view text) {
    return text == "--" || text == "Z0" || text == "0000" || text == "@@@@";
}

bool is_castling_text(std::string_view s, bool& long_side) {
    if (s.empty() || (s[0] != 'O' && s[0] != '0' && s[0] != 'o')) return false;
    std::string t;
    for (std::size_t i = 0; i < s.size();) {
        if (const std::size_t dash = dash_width(s, i)) {
            t += '-';
            i += dash;
        } else {
            t += s[i] == '0' || s[i] == 'o' ? 'O' : s[i];
            ++i;
        }
    }
    if (t == "O-O") {
        long_side = false;
        return true;
    }
    if (t == "O-O-O") {
        long_side = true;
        return true;
    }
    return false;
}

std::string Board::san(const Move& move) const {
    if (move.is_null()) return "--";
    if (!is_legal(move)) return move.uci();
    auto type = type_at(st_, move.from);
    std::string out;
    if (is_castling(move)) {
        out = move.to > move.from ? "O-O" : "O-O-O";
    } else if (*type == PieceType::Pawn) {
        if (is_capture(move)) {
            out += static_cast<char>('a' + square_file(move.from));
            out += 'x';
        }
        out += square_name(move.to);
        if (move.promotion) {
            out += '=';
            out += upper_letter(*move.promotion);
        }
    } else {
        out += upper_letter(*type);
        // Other pieces of the same kind that could go to the same square.
        MoveList list;
        generate_legal(st_, pieces_of(st_, *type, st_.turn), bit(move.to), list);
        bool rivals = false, same_file = false, same_rank = false;
        for (const Move& m : list) {
            if (m.from == move.from) continue;
            rivals = true;
            same_file |= square_file(m.from) == square_file(move.from);
            same_rank |= square_rank(m.from) == square_rank(move.from);
        }
        if (rivals) {
            if (!same_file) out += static_cast<char>('a' + square_file(move.from));
            else if (!same_rank) out += static_cast<char>('1' + square_rank(move.from));
            else out += square_name(move.from);
        }
        if (is_capture(move)) out += 'x';
        out += square_name(move.to);
    }
    return out + check_suffix(st_, move);
}

std::string Board::variation_san(const std::vector<Move>& moves) const {
    Board b(*this);
    std::string out;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (!b.is_legal(moves[i]) && !moves[i].is_null()) break;
        if (!out.empty()) out += ' ';
        if (b.turn() == Color::White) out += std::to_string(b.fullmove_number()) + ". ";
        else if (i == 0) out += std::to_string(b.fullmove_number()) + "... ";
        out += b.san(moves[i]);
        b.push_unchecked(moves[i]);
    }
    return out;
}

std::optional<Move> Board::parse_san(std::string_view san) const { return parse_san(san, nullptr); }

std::optional<Move> Board::parse_san(std::string_view text, std::string* error) const {
    auto fail = [&](const char* why) -> std::optional<Move> {
        if (error) *error = why;
        return std::nullopt;
    };
    // Annotation suffixes and check marks carry no information about the move itself.
    while (!text.empty() && (text.back() == '+' || text.back() == '#' || text.back() == '!' || text.back() == '?'))
        text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ')) text.remove_prefix(1);
    if (text.empty()) return fail("unreadable move");
    if (is_null_move_text(text)) return Move::null();

    bool long_side = false;
    if (is_castling_text(text, long_side)) {
        Square home = st_.turn == Color::White ? 4 : 60;
        Move m(home, long_side ? home - 2 : home + 2);
        if (is_castling(m) && is_legal_move(st_, m)) return m;
        return fail("illegal move");
    }

    std::optional<PieceType> promo;
    if (text.size() >= 3) {
        char last = text.back();
        char before = text[text.size() - 2];
        // After a rank the letter may be lower case, as UCI writes it ("e7e8q", "e8q").
        auto p = piece_type_from_letter(last);
        if (p && *p != PieceType::Pawn && *p != PieceType::King && (before == '=' || before == '1' || before == '8')) {
            promo = p;
            text.remove_suffix(before == '=' ? 2 : 1);
        }
    }
    // A promotion to a figurine ("e8=♕", "e1♛").
    if (!promo && text.size() >= 5 && figurine_width(text.substr(text.size() - 3))) {
        const PieceType p = figurine_piece(text.substr(text.size() - 3));
        const char before = text[text.size() - 4];
        if (p != PieceType::Pawn && p != PieceType::King && (before == '=' || before == '1' || before == '8')) {
            promo = p;
            text.remove_suffix(before == '=' ? 4 : 3);
        }
    }
    if (text.size() < 2) return fail("unreadable move");
    auto to = parse_square(text.substr(text.size() - 2));
    if (!to) {
        // Mate written as a word glued to the move ("Qh4mate", "Qh4checkmate").
        const std::string_view move = without_mate_word(text);
        return move.size() < text.size() ? parse_san(move, error) : fail("unreadable move");
    }
    text.remove_suffix(2);

    std::optional<PieceType> letter;
    if (!text.empty() && std::isupper(static_cast<unsigned char>(text.front()))) {
        letter = piece_type_from_letter(text.front());
        if (!letter) return fail("unreadable move");
        text.remove_prefix(1);
    } else if (!text.empty() && text.front() == '\xE2') {
        // A figurine of either colour for the piece ("♘f3", "♞c6"); the pawn's stands for none.
        if (!figurine_width(text)) return fail("unreadable move");
        if (const PieceType piece = figurine_piece(text); piece != PieceType::Pawn) letter = piece;
        text.remove_prefix(3);
    }
    const PieceType type = letter.value_or(PieceType::Pawn);
    int from_file = -1, from_rank = -1;
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'h') {
        from_file = text.front() - 'a';
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() >= '1' && text.front() <= '8') {
        from_rank = text.front() - '1';
        text.remove_prefix(1);
    }
    if (!text.empty() && (text.front() == 'x' || text.front() == ':' || text.front() == '-')) text.remove_prefix(1);
    if (!text.empty()) return fail("unreadable move");

    // A move in coordinates ("g1f3", "e1g1") without a piece letter moves whatever stands there.
    const bool coordinates = from_file >= 0 && from_rank >= 0;
    if (coordinates && (!letter || *letter == PieceType::King) && !promo) {
        if (const auto castle = castling_onto_own_rook(st_, make_square(from_file, from_rank), *to))
            return is_legal_move(st_, *castle) ? castle : fail("illegal move");
    }
    // A pawn move written without a file is a push along the file it stands on.
    if (type == PieceType::Pawn && from_file < 0) from_file = square_file(*to);
    Bitboard from_mask = coordinates && !letter ? st_.by_color[idx(st_.turn)] : pieces_of(st_, type, st_.turn);
    if (from_file >= 0) from_mask &= FILE_A << from_file;
    if (from_rank >= 0) from_mask &= RANK_1 << (8 * from_rank);
    MoveList list;
    generate_legal(st_, from_mask, bit(*to), list);
    std::optional<Move> found;
    for (const Move& m : list) {
        if (m.promotion != promo) continue;
        if (found) return fail("ambiguous move");
        found = m;
    }
    if (!found) return fail("illegal move");
    return found;
}

std::optional<Move> Board::push_san(std::string_view san) {
    auto m = parse_san(san);
    if (m) push_unchecked(*m);
    return m;
}

std::optional<Move> Board::parse_uci(std::string_view uci) const {
    auto m = Move::from_uci(uci);
    if (!m || m->is_null()) return std::nullopt;
    if (is_legal(*m)) return m;
    if (m->promotion) return std::nullopt;
    const auto castle = castling_onto_own_rook(st_, m->from, m->to);
    if (castle && is_legal(*castle)) return castle;
    return std::nullopt;
}

} // namespace chess
