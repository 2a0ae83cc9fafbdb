/*
 * Implements Board by keeping one position in st_ and delegating move generation, attack tests and
 * piece placement to the detail helpers over its bitboards. FEN text is parsed field by field into
 * a local State that replaces the start position only after every field has passed, and fen()
 * writes the same fields back. push_unchecked saves the prior State in history_ and the move in
 * stack_ before applying the move, and pop() restores both together, so the two vectors grow and
 * shrink in step. Each editing setter changes st_ and then calls make_root(), which clears both
 * vectors so that the edited position becomes the new root. Game-end checks read st_;
 * is_repetition also walks history_ backwards.
 */
#include "chesslib/board.h"

#include "chesslib/position_ops.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace chess {

using namespace detail;

namespace {

// Splits on runs of space, tab, CR or LF and never yields an empty field, so "  a  b " gives {"a",
// "b"}. The views point into text, so text must outlive the result.
std::vector<std::string_view> split_fields(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
        std::size_t start = i;
        while (i < text.size() && !(text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
        // A run of whitespace at the end leaves start equal to i, so nothing is pushed.
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

// Counters above this are refused (or clamped by the setters) so that move arithmetic can
// never overflow.
constexpr int MAX_COUNTER = 1000000;

// The number must fill the whole field: "12x" stops at 'x', "+3" is refused by from_chars, and
// "-3" parses but fails the v < 0 test. Empty text and values too large for int fail through ec.
std::optional<int> parse_count(std::string_view s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < 0 || v > MAX_COUNTER) return std::nullopt;
    return v;
}

// Examples: clamp_counter(-5, 1) gives 1 and clamp_counter(2000000, 0) gives MAX_COUNTER.
int clamp_counter(int n, int low) { return n < low ? low : n > MAX_COUNTER ? MAX_COUNTER : n; }

// Ranks are read from index 7 down to 0 and files from 0 upward. Pieces go into s as they are
// read, so s may hold some pieces when this returns false. Example: "8/8" ends with rank 6, which
// gives "only 2 ranks".
bool parse_placement(std::string_view text, State& s, std::string& error) {
    int rank = 7, file = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // A '/' after the last character lets the final rank go through the same 8-square check as
        // the others.
        char c = i < text.size() ? text[i] : '/';
        if (c == '/') {
            if (file != 8) {
                error = "rank " + std::to_string(rank + 1) + " has " + std::to_string(file) + " squares";
                return false;
            }
            // At the end of the text the loop stops before decrementing, so a full placement
            // finishes with rank 0.
            if (i == text.size()) break;
            if (--rank < 0) {
                error = "more than 8 ranks";
                return false;
            }
            file = 0;
        } else if (c >= '1' && c <= '8') {
            // Digits add up within a rank, so "44" is accepted as eight empty squares.
            file += c - '0';
            if (file > 8) {
                error = "rank " + std::to_string(rank + 1) + " has more than 8 squares";
                return false;
            }
        } else if (auto p = Piece::from_symbol(c)) {
            if (file >= 8) {
                error = "rank " + std::to_string(rank + 1) + " has more than 8 squares";
                return false;
            }
            // The piece takes the current file, and the file then moves one to the right.
            put_piece(s, make_square(file++, rank), p->type, p->color);
        } else {
            error = std::string("unexpected character '") + c + "' in the placement";
            return false;
        }
    }
    if (rank != 0) {
        error = "only " + std::to_string(8 - rank) + " ranks";
        return false;
    }
    return true;
}

// Letters may come in any order, so "qK" gives BlackQueenside | WhiteKingside = 9. A repeated
// letter ("KK") or any other character, including a '-' mixed with letters, gives nullopt.
std::optional<std::uint8_t> parse_castling(std::string_view text) {
    if (text == "-" || text.empty()) return std::uint8_t{0};
    std::uint8_t r = 0;
    for (char c : text) {
        std::uint8_t bitv;
        switch (c) {
        case 'K': bitv = WhiteKingside; break;
        case 'Q': bitv = WhiteQueenside; break;
        case 'k': bitv = BlackKingside; break;
        case 'q': bitv = BlackQueenside; break;
        default: return std::nullopt;
        }
        if (r & bitv) return std::nullopt;
        r |= bitv;
    }
    return r;
}

} // namespace

// Bit i selects names[i] for i from 0 to 12, and higher bits are ignored. Example: status 5 (bits
// 0 and 2) gives {"no white king", "too many kings"}.
std::vector<std::string> status_names(std::uint32_t status) {
    static const char* const names[] = {
        "no white king",          "no black king",        "too many kings",       "too many white pawns",
        "too many black pawns",   "pawns on back rank",   "too many white pieces", "too many black pieces",
        "bad castling rights",    "invalid en-passant square", "opposite side in check", "too many checkers",
        "impossible check",
    };
    std::vector<std::string> out;
    for (int i = 0; i < 13; ++i)
        if (status & (1u << i)) out.emplace_back(names[i]);
    return out;
}

std::string status_text(std::uint32_t status) {
    if (status == StatusValid) return "valid";
    std::string out;
    for (const auto& n : status_names(status)) out += (out.empty() ? "" : ", ") + n;
    return out;
}

std::string Outcome::result() const {
    // An Outcome with no winner is a draw.
    if (!winner) return "1/2-1/2";
    return *winner == Color::White ? "1-0" : "0-1";
}

// Parsing the placement into a default State gives White to move, no en-passant square and
// counters 0 and 1; the four rights are then added. The parser's error text is discarded.
Board::Board() {
    std::string unused;
    parse_placement("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", st_, unused);
    st_.castling = WhiteKingside | WhiteQueenside | BlackKingside | BlackQueenside;
}

Board Board::empty() {
    Board b;
    // clear() resets st_ to a default State and empties the root history.
    b.clear();
    return b;
}

// Fields that are left off keep the State defaults. Upper-case side letters are accepted. A move
// number of 0 passes parse_count and is stored as 1. The en-passant square is stored as parsed;
// status() judges whether it is plausible.
std::optional<Board> Board::from_fen(std::string_view fen, std::string* error) {
    std::string err;
    // The reason is written only when the caller passed a non-null error pointer.
    auto fail = [&](std::string why) -> std::optional<Board> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    auto fields = split_fields(fen);
    if (fields.empty()) return fail("empty FEN");
    if (fields.size() > 6) return fail("more than six fields");
    State s;
    if (!parse_placement(fields[0], s, err)) return fail(err);
    if (fields.size() > 1) {
        if (fields[1] == "w" || fields[1] == "W") s.turn = Color::White;
        else if (fields[1] == "b" || fields[1] == "B") s.turn = Color::Black;
        else return fail("side to move must be 'w' or 'b'");
    }
    if (fields.size() > 2) {
        auto c = parse_castling(fields[2]);
        if (!c) return fail("castling field must be '-' or letters from 'KQkq'");
        s.castling = *c;
    }
    if (fields.size() > 3 && fields[3] != "-") {
        auto sq = parse_square(fields[3]);
        if (!sq) return fail("en-passant field must be '-' or a square");
        s.ep = static_cast<std::int8_t>(*sq);
    }
    if (fields.size() > 4) {
        auto n = parse_count(fields[4]);
        if (!n) return fail("half-move clock must be a number from 0 to 1000000");
        s.halfmove = *n;
    }
    if (fields.size() > 5) {
        auto n = parse_count(fields[5]);
        if (!n) return fail("move number must be a number from 1 to 1000000");
        s.fullmove = *n < 1 ? 1 : *n;
    }
    // A freshly made Board has empty history_ and stack_, so the parsed position becomes its root.
    Board b;
    b.st_ = s;
    b.clean_castling();
    return b;
}

// Keeps only the rights that backed_castling(st_) also sets.
void Board::clean_castling() { st_.castling &= backed_castling(st_); }

// Runs of empty squares are held in `empty` and written as one digit before the next piece and at
// the end of each rank. Example: rooks on the first and last files only give "r6r".
std::string Board::board_fen() const {
    std::string out;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            auto p = piece_at(make_square(file, rank));
            if (!p) {
                ++empty;
                continue;
            }
            if (empty) out += static_cast<char>('0' + empty);
            empty = 0;
            out += p->symbol();
        }
        if (empty) out += static_cast<char>('0' + empty);
        if (rank) out += '/';
    }
    return out;
}

// The letters are always written in the order KQkq, whatever order they were read in; no rights
// gives "-".
std::string Board::castling_fen() const {
    std::string out;
    if (st_.castling & WhiteKingside) out += 'K';
    if (st_.castling & WhiteQueenside) out += 'Q';
    if (st_.castling & BlackKingside) out += 'k';
    if (st_.castling & BlackQueenside) out += 'q';
    return out.empty() ? "-" : out;
}

// The stored en-passant square is written only when the chosen EpField test passes; with Always,
// any stored square is written. The counters are written as stored.
std::string Board::fen(EpField ep) const {
    bool write_ep = false;
    switch (ep) {
    case EpField::Legal: write_ep = ep_capture_legal(st_); break;
    case EpField::Adjacent: write_ep = ep_capture_adjacent(st_); break;
    case EpField::Always: write_ep = st_.ep >= 0; break;
    }
    return board_fen() + (st_.turn == Color::White ? " w " : " b ") + castling_fen() + ' ' +
           (write_ep ? square_name(st_.ep) : "-") + ' ' + std::to_string(st_.halfmove) + ' ' +
           std::to_string(st_.fullmove);
}

std::optional<Square> Board::ep_square() const {
    if (st_.ep < 0) return std::nullopt;
    return st_.ep;
}

std::optional<Square> Board::legal_ep_square() const {
    if (!ep_capture_legal(st_)) return std::nullopt;
    return st_.ep;
}

// Example: move number 3 with Black to move gives 2 * 2 + 1 = 5.
int Board::ply() const { return 2 * (st_.fullmove - 1) + (st_.turn == Color::Black ? 1 : 0); }

std::optional<Piece> Board::piece_at(Square sq) const {
    if (!is_valid_square(sq)) return std::nullopt;
    auto t = type_at(st_, sq);
    if (!t) return std::nullopt;
    // by_color[0] is White (status() counts White's king there); any other occupied square is
    // reported as Black.
    return Piece{*t, (st_.by_color[0] & bit(sq)) ? Color::White : Color::Black};
}

std::optional<Square> Board::king(Color color) const {
    Bitboard k = pieces_of(st_, PieceType::King, color);
    if (!k) return std::nullopt;
    // lsb takes the lowest square index when an edited position has several kings.
    return lsb(k);
}

std::vector<Square> Board::pieces(PieceType type, Color color) const {
    std::vector<Square> out;
    // pop_lsb removes the lowest bit each time, so the squares come out in ascending order.
    for (Bitboard b = pieces_of(st_, type, color); b;) out.push_back(pop_lsb(b));
    return out;
}

bool Board::is_attacked_by(Color by, Square sq) const {
    return is_valid_square(sq) && attackers(st_, by, sq, occupied(st_)) != 0;
}

std::vector<Square> Board::checkers() const {
    std::vector<Square> out;
    Bitboard all = 0;
    // The attackers of every king of the side to move are OR-ed together, so a piece checking two
    // kings is listed once.
    for (Bitboard k = pieces_of(st_, PieceType::King, st_.turn); k;)
        all |= attackers(st_, opposite(st_.turn), pop_lsb(k), occupied(st_));
    while (all) out.push_back(pop_lsb(all));
    return out;
}

bool Board::is_check() const { return in_check(st_); }

std::vector<Move> Board::legal_moves() const {
    MoveList list;
    generate_legal(st_, list);
    return std::vector<Move>(list.begin(), list.end());
}

std::vector<Move> Board::legal_moves_from(Square from) const {
    std::vector<Move> out;
    // An invalid square, or one without a piece of the side to move, gives an empty list without
    // calling the generator.
    if (!is_valid_square(from) || !(st_.by_color[idx(st_.turn)] & bit(from))) return out;
    MoveList list;
    // The generator is limited to the one from-square, with every target square allowed.
    generate_legal(st_, bit(from), ~Bitboard{0}, list);
    return std::vector<Move>(list.begin(), list.end());
}

// The null move is reported as not legal here; push() accepts it separately.
bool Board::is_legal(const Move& move) const { return !move.is_null() && is_legal_move(st_, move); }

// True when the target is the stored en-passant square and empty, the from-square holds a pawn of
// the side to move, and the file changes. A stored square of -1 matches no valid square.
bool Board::is_en_passant(const Move& move) const {
    return is_valid_square(move.from) && is_valid_square(move.to) && move.to == st_.ep &&
           (pieces_of(st_, PieceType::Pawn, st_.turn) & bit(move.from)) &&
           square_file(move.from) != square_file(move.to) && !(occupied(st_) & bit(move.to));
}

bool Board::is_capture(const Move& move) const {
    if (!is_valid_square(move.to) || move.is_null()) return false;
    return (st_.by_color[idx(opposite(st_.turn))] & bit(move.to)) || is_en_passant(move);
}

// Recognises only a king step of two square indices from square 4 or 60 (for example 4 to 6 or 4
// to 2), not the king-onto-rook form.
bool Board::is_castling(const Move& move) const {
    if (!is_valid_square(move.from) || !is_valid_square(move.to)) return false;
    return (pieces_of(st_, PieceType::King, st_.turn) & bit(move.from)) && (move.from == 4 || move.from == 60) &&
           std::abs(move.to - move.from) == 2;
}

bool Board::gives_check(const Move& move) const {
    // The move is played on a copy, so st_ and the stack are untouched; in_check then tests the
    // side that must answer the move.
    State after = st_;
    apply_move(after, move);
    return in_check(after);
}

void Board::push(const Move& move) {
    // The test runs before anything changes, so an illegal move leaves the board as it was.
    if (!move.is_null() && !is_legal(move))
        throw std::invalid_argument("illegal move " + move.uci() + " in " + fen());
    push_unchecked(move);
}

void Board::push_unchecked(const Move& move) {
    // st_ is saved before apply_move changes it, so pop() can restore the exact prior State,
    // counters included.
    history_.push_back(st_);
    stack_.push_back(move);
    apply_move(st_, move);
}

Move Board::pop() {
    if (stack_.empty()) throw std::out_of_range("no move to take back");
    Move m = stack_.back();
    st_ = history_.back();
    stack_.pop_back();
    history_.pop_back();
    return m;
}

std::optional<Move> Board::peek() const {
    if (stack_.empty()) return std::nullopt;
    return stack_.back();
}

// The first saved State is the root; with an empty history the current position is already the
// root.
Board Board::root() const {
    Board b(*this);
    if (!history_.empty()) b.st_ = history_.front();
    b.make_root();
    return b;
}

void Board::make_root() {
    history_.clear();
    stack_.clear();
}

std::string Board::root_fen() const { return root().fen(); }

// The whole FEN string is compared, so the root counters must be 0 and 1, and an en-passant square
// counts only when fen() writes it.
bool Board::root_is_standard() const { return root_fen() == STARTING_FEN; }

bool Board::is_checkmate() const { return in_check(st_) && !has_legal_move(st_); }

bool Board::is_stalemate() const { return !in_check(st_) && !has_legal_move(st_); }

// Only own pawns, rooks or queens rule mating out. Example: king and knight against king and queen
// gives true, but against king and bishop gives false. If `color` has both knights and bishops,
// its piece count exceeds 2 and the knight test gives false.
bool Board::has_insufficient_material(Color color) const {
    Bitboard own = st_.by_color[idx(color)];
    Bitboard heavy = st_.by_type[idx(PieceType::Pawn)] | st_.by_type[idx(PieceType::Rook)] |
                     st_.by_type[idx(PieceType::Queen)];
    if (own & heavy) return false;
    Bitboard knights = st_.by_type[idx(PieceType::Knight)];
    Bitboard bishops = st_.by_type[idx(PieceType::Bishop)];
    if (own & knights) {
        // A lone knight mates only with help from enemy men that can block its king's flight
        // (anything but the king and queens).
        Bitboard enemy = st_.by_color[idx(opposite(color))];
        return popcount(own) <= 2 &&
               !(enemy & ~st_.by_type[idx(PieceType::King)] & ~st_.by_type[idx(PieceType::Queen)]);
    }
    if (own & bishops) {
        // All bishops on the board, of both colours, must stand on squares of one colour, with no
        // pawns or knights anywhere.
        bool one_colour = !(bishops & DARK_SQUARES) || !(bishops & LIGHT_SQUARES);
        return one_colour && !st_.by_type[idx(PieceType::Pawn)] && !knights;
    }
    // Reached when `color` has no pawns, rooks, queens, knights or bishops.
    return true;
}

bool Board::is_insufficient_material() const {
    return has_insufficient_material(Color::White) && has_insufficient_material(Color::Black);
}

// The legal-move test leaves mate or stalemate at a clock of 100 to the other checks.
bool Board::is_fifty_moves() const { return st_.halfmove >= 100 && has_legal_move(st_); }

// The counters are not compared. A stored en-passant square that allows no legal capture counts as
// none.
bool Board::same_position(const State& a, const State& b) const {
    if (a.by_type != b.by_type || a.by_color != b.by_color || a.turn != b.turn || a.castling != b.castling)
        return false;
    int ea = ep_capture_legal(a) ? a.ep : -1;
    int eb = ep_capture_legal(b) ? b.ep : -1;
    return ea == eb;
}

bool Board::is_repetition(int count) const {
    int seen = 1;
    if (seen >= count) return true;
    if (st_.halfmove == 0) return false;
    // The states are compared from the most recent back. The state whose clock is 0 is still
    // compared before the walk stops. Example: with count 3, two earlier matches raise seen from 1
    // to 3.
    for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
        if (same_position(*it, st_) && ++seen >= count) return true;
        // Nothing before a capture or pawn move can recur.
        if (it->halfmove == 0) break;
    }
    return false;
}

std::optional<Outcome> Board::outcome(bool claim_draw) const {
    // Checking for any legal move first means that mate or stalemate wins over a draw by material
    // or claim; the winner is the side that just moved.
    if (!has_legal_move(st_)) {
        if (in_check(st_)) return Outcome{Termination::Checkmate, opposite(st_.turn)};
        return Outcome{Termination::Stalemate, std::nullopt};
    }
    if (is_insufficient_material()) return Outcome{Termination::InsufficientMaterial, std::nullopt};
    if (claim_draw) {
        if (st_.halfmove >= 100) return Outcome{Termination::FiftyMoves, std::nullopt};
        if (is_repetition(3)) return Outcome{Termination::ThreefoldRepetition, std::nullopt};
    }
    return std::nullopt;
}

std::string Board::result(bool claim_draw) const {
    auto o = outcome(claim_draw);
    return o ? o->result() : "*";
}

// Every test adds its own bit, so one position can report several faults at once.
std::uint32_t Board::status() const {
    std::uint32_t st = StatusValid;
    Bitboard kings = st_.by_type[idx(PieceType::King)];
    int wk = popcount(kings & st_.by_color[0]);
    int bk = popcount(kings & st_.by_color[1]);
    if (wk == 0) st |= NoWhiteKing;
    if (bk == 0) st |= NoBlackKing;
    if (wk > 1 || bk > 1) st |= TooManyKings;
    if (popcount(pieces_of(st_, PieceType::Pawn, Color::White)) > 8) st |= TooManyWhitePawns;
    if (popcount(pieces_of(st_, PieceType::Pawn, Color::Black)) > 8) st |= TooManyBlackPawns;
    if (st_.by_type[idx(PieceType::Pawn)] & (RANK_1 | RANK_8)) st |= PawnsOnBackRank;
    if (popcount(st_.by_color[0]) > 16) st |= TooManyWhitePieces;
    if (popcount(st_.by_color[1]) > 16) st |= TooManyBlackPieces;
    if (st_.castling & ~backed_castling(st_)) st |= BadCastlingRights;
    if (st_.ep >= 0 && !ep_square_plausible(st_)) st |= InvalidEpSquare;

    Bitboard occ = occupied(st_);
    Color them = opposite(st_.turn);
    // Only the first king of the side not to move that is attacked needs to be found.
    for (Bitboard k = pieces_of(st_, PieceType::King, them); k;)
        if (attackers(st_, st_.turn, pop_lsb(k), occ)) {
            st |= OppositeCheck;
            break;
        }
    Bitboard checks = 0;
    // The checkers of all kings of the side to move are counted together.
    for (Bitboard k = pieces_of(st_, PieceType::King, st_.turn); k;) checks |= attackers(st_, them, pop_lsb(k), occ);
    int n = popcount(checks);
    if (n > 2) {
        st |= TooManyCheckers;
    } else if (n == 2) {
        // A double check needs a line piece uncovered by the move of the other checker.
        Bitboard sliders =
            st_.by_type[idx(PieceType::Bishop)] | st_.by_type[idx(PieceType::Rook)] | st_.by_type[idx(PieceType::Queen)];
        // Example: two knights giving check together set ImpossibleCheck.
        if (!(checks & sliders)) st |= ImpossibleCheck;
    }
    return st;
}

void Board::set_piece_at(Square sq, std::optional<Piece> piece) {
    // An invalid square is ignored, and the root and stack are kept.
    if (!is_valid_square(sq)) return;
    if (piece) put_piece(st_, sq, piece->type, piece->color);
    else clear_square(st_, sq);
    clean_castling();
    make_root();
}

void Board::clear() {
    st_ = State{};
    make_root();
}

void Board::set_turn(Color color) {
    st_.turn = color;
    make_root();
}

bool Board::set_castling_fen(std::string_view castling) {
    // Text that cannot be parsed leaves the rights, root and stack unchanged.
    auto c = parse_castling(castling);
    if (!c) return false;
    st_.castling = *c;
    clean_castling();
    make_root();
    return true;
}

void Board::set_ep_square(std::optional<Square> sq) {
    // Any valid square is stored without a plausibility test, and anything else stores -1.
    st_.ep = sq && is_valid_square(*sq) ? static_cast<std::int8_t>(*sq) : std::int8_t{-1};
    make_root();
}

void Board::set_halfmove_clock(int n) {
    st_.halfmove = clamp_counter(n, 0);
    make_root();
}

void Board::set_fullmove_number(int n) {
    st_.fullmove = clamp_counter(n, 1);
    make_root();
}

// Unlike same_position, this compares the counters and the stored en-passant square. Of the
// history, only its length and first (root) state are compared.
bool operator==(const Board& a, const Board& b) {
    auto same = [](const Board::State& x, const Board::State& y) {
        return x.by_type == y.by_type && x.by_color == y.by_color && x.turn == y.turn && x.castling == y.castling &&
               x.ep == y.ep && x.halfmove == y.halfmove && x.fullmove == y.fullmove;
    };
    if (!same(a.st_, b.st_) || a.stack_ != b.stack_ || a.history_.size() != b.history_.size()) return false;
    return a.history_.empty() || same(a.history_.front(), b.history_.front());
}

} // namespace chess
