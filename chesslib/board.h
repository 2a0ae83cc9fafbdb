// A chess position with the moves that led to it from a root position.
//
// Board is a plain value: copy it freely. It always holds a root position (the standard start
// or a FEN) and a stack of the moves pushed since; pop() takes them back.
//
// Positions that break the rules (no king, too many checkers, ...) are accepted so that an
// editor can show them; every operation stays safe on them (nothing crashes or reads out of
// bounds) and status() names what is wrong. Castling rights are kept only where king and rook
// stand on their home squares.
#pragma once

#include "chesslib/types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chess {

inline constexpr const char* STARTING_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Castling right bits (as in castling_rights()).
enum CastlingRight : std::uint8_t {
    WhiteKingside = 1,
    WhiteQueenside = 2,
    BlackKingside = 4,
    BlackQueenside = 8,
};

// What is wrong with a position, as bit flags (0 = valid). status_names() words them.
enum StatusFlag : std::uint32_t {
    StatusValid = 0,
    NoWhiteKing = 1u << 0,
    NoBlackKing = 1u << 1,
    TooManyKings = 1u << 2,
    TooManyWhitePawns = 1u << 3,
    TooManyBlackPawns = 1u << 4,
    PawnsOnBackRank = 1u << 5,
    TooManyWhitePieces = 1u << 6,
    TooManyBlackPieces = 1u << 7,
    BadCastlingRights = 1u << 8,
    InvalidEpSquare = 1u << 9,
    OppositeCheck = 1u << 10,
    TooManyCheckers = 1u << 11,
    ImpossibleCheck = 1u << 12,
};

// Each set flag as its name, in flag order: "no white king", "no black king", "too many kings",
// "too many white pawns", "too many black pawns", "pawns on back rank", "too many white pieces",
// "too many black pieces", "bad castling rights", "invalid en-passant square",
// "opposite side in check", "too many checkers", "impossible check".
std::vector<std::string> status_names(std::uint32_t status);
// The names joined with ", "; "valid" for 0.
std::string status_text(std::uint32_t status);

// Which en-passant square fen() writes after a double pawn push.
enum class EpField {
    Legal,    // only when a legal en-passant capture exists (default: equal positions, equal FENs)
    Adjacent, // when an enemy pawn stands beside the pushed pawn, legal or not
    Always,   // after every double push
};

enum class Termination {
    Checkmate,
    Stalemate,
    InsufficientMaterial,
    FiftyMoves,      // claimable: half-move clock at 100 or more
    ThreefoldRepetition, // claimable: the position has occurred three times
};

// Move text that spells the null move as writers do: "--", "Z0", "0000" or "@@@@".
bool is_null_move_text(std::string_view text);
// Move text that is castling, written with O, 0 or o and any dash some writers put in it ("O-O",
// "0-0-0", "O-O" with U+2011); `long_side` says which.
bool is_castling_text(std::string_view text, bool& long_side);
// The width of a chess figurine (U+2654 to U+265F, white or black) that `text` begins with, 0 for
// none; figurine_piece() tells its piece. Pages that show figurines give them in a copy ("♘f3").
inline std::size_t figurine_width(std::string_view text) {
    return text.size() >= 3 && text[0] == '\xE2' && text[1] == '\x99' && static_cast<unsigned char>(text[2]) >= 0x94 &&
                   static_cast<unsigned char>(text[2]) <= 0x9F
               ? 3
               : 0;
}
inline PieceType figurine_piece(std::string_view text) {
    // King, queen, rook, bishop, knight, pawn: white from U+2654, black from U+265A.
    constexpr PieceType ORDER[] = {PieceType::King, PieceType::Queen, PieceType::Rook,
                                   PieceType::Bishop, PieceType::Knight, PieceType::Pawn};
    return ORDER[(static_cast<unsigned char>(text[2]) - 0x94) % 6];
}

struct Outcome {
    Termination termination;
    std::optional<Color> winner; // nullopt for a draw
    // "1-0", "0-1" or "1/2-1/2".
    std::string result() const;
};

class Board {
public:
    // The standard starting position.
    Board();

    // Reads a FEN. The placement is required; the side to move, castling, en-passant square
    // and the two counters may be left off (defaults "w - - 0 1"). Castling rights that king and
    // rook do not back are dropped. On failure returns nullopt and, when error is given, sets it
    // to a short reason (e.g. "rank 3 has 9 squares"), without any "Invalid FEN" prefix.
    static std::optional<Board> from_fen(std::string_view fen, std::string* error = nullptr);
    // An empty board, White to move, no rights.
    static Board empty();

    // Full FEN (six fields) of the current position.
    std::string fen(EpField ep = EpField::Legal) const;
    // The placement field alone.
    std::string board_fen() const;
    // "KQkq", "Kq", "-".
    std::string castling_fen() const;

    // --- Position queries -------------------------------------------------------------------
    Color turn() const { return st_.turn; }
    std::uint8_t castling_rights() const { return st_.castling; }
    bool has_castling_right(CastlingRight right) const { return (st_.castling & right) != 0; }
    // The square a pawn just skipped (as stored; may not allow a legal capture).
    std::optional<Square> ep_square() const;
    // The en-passant square only when a legal en-passant capture exists.
    std::optional<Square> legal_ep_square() const;
    int halfmove_clock() const { return st_.halfmove; }
    int fullmove_number() const { return st_.fullmove; }
    // Half-moves played from the game start: 2 * (fullmove - 1) + (1 if Black to move).
    int ply() const;
    std::optional<Piece> piece_at(Square sq) const;
    // The king of that colour (the lowest square if there are several).
    std::optional<Square> king(Color color) const;
    // Squares of a colour's pieces of a type, in ascending order.
    std::vector<Square> pieces(PieceType type, Color color) const;
    // True when some piece of `by` attacks `sq` (pins ignored).
    bool is_attacked_by(Color by, Square sq) const;
    // Squares of the pieces giving check to the side to move.
    std::vector<Square> checkers() const;
    bool is_check() const;

    // --- Moves ------------------------------------------------------------------------------
    std::vector<Move> legal_moves() const;
    std::vector<Move> legal_moves_from(Square from) const;
    bool is_legal(const Move& move) const;
    bool is_capture(const Move& move) const;
    bool is_en_passant(const Move& move) const;
    bool is_castling(const Move& move) const;
    // Does the move give check? (The move must be legal.)
    bool gives_check(const Move& move) const;

    // Plays a legal move, or the null move (which passes the turn). Throws
    // std::invalid_argument for anything else; the board is then unchanged.
    void push(const Move& move);
    // As push, without the legality test: only for moves known to be legal here (generated by
    // legal_moves() or returned by parse_san/parse_uci on this very position).
    void push_unchecked(const Move& move);
    // Takes back the last move and returns it. Throws std::out_of_range on an empty stack.
    Move pop();
    // The last move pushed, if any.
    std::optional<Move> peek() const;
    const std::vector<Move>& move_stack() const { return stack_; }

    // The board before the first move of the stack (with an empty stack).
    Board root() const;
    std::string root_fen() const;
    // True when the root is the standard start, counters included.
    bool root_is_standard() const;

    // --- Text -------------------------------------------------------------------------------
    // SAN of a legal move in this position: "Nbd7", "exd6", "e8=Q+", "O-O-O#", "--" for the
    // null move. A move that is not legal here comes back as its UCI text.
    std::string san(const Move& move) const;
    // SAN of a sequence played from here: "1. e4 e5 2. Nf3" (or "3... Nc6 4. Bb5" when Black
    // starts). Stops at the first illegal move.
    std::string variation_san(const std::vector<Move>& moves) const;
    // Reads SAN leniently: "O-O"/"0-0" (its hyphens may be Unicode hyphens, dashes or minus
    // signs), with or without "+"/"#" and "!?"-style suffixes, "=Q", "Q" or "q" for promotion,
    // over-disambiguation ("Ng1f3"), moves in coordinates ("g1f3", "e4xd5", "e7e8q", "e1g1" or
    // "e1h1", the king onto its own rook, for castling: without a piece letter, the piece on the
    // from-square moves), "--"/"Z0"/"0000" for the null move. Returns nullopt for illegal, ambiguous or unreadable text.
    std::optional<Move> parse_san(std::string_view san) const;
    // As above; on failure sets `error` (when given) to "unreadable move", "illegal move" or
    // "ambiguous move".
    std::optional<Move> parse_san(std::string_view san, std::string* error) const;
    // parse_san then push; returns the move played.
    std::optional<Move> push_san(std::string_view san);
    // Reads a UCI move and checks it is legal here. A king moved onto its own rook (e1h1 with
    // the right to castle) is read as castling.
    std::optional<Move> parse_uci(std::string_view uci) const;

    // --- Game end ---------------------------------------------------------------------------
    bool is_checkmate() const;
    bool is_stalemate() const;
    // Neither side can mate: no pawns, rooks or queens, and at most one minor piece in all or
    // only bishops all on squares of one colour.
    bool is_insufficient_material() const;
    // Can `color` not possibly mate, whatever the other side does?
    bool has_insufficient_material(Color color) const;
    // Half-move clock at 100 or more and a legal move exists (mate takes precedence).
    bool is_fifty_moves() const;
    // Has the current position occurred at least `count` times since the root? Positions are
    // equal when placement, side to move, castling rights and the legal en-passant square are.
    bool is_repetition(int count = 3) const;
    // Checkmate, stalemate or insufficient material; with claim_draw also the claimable
    // fifty-move and threefold-repetition draws. nullopt while the game goes on.
    std::optional<Outcome> outcome(bool claim_draw = false) const;
    bool is_game_over(bool claim_draw = false) const { return outcome(claim_draw).has_value(); }
    // "1-0", "0-1", "1/2-1/2" or "*" from outcome(claim_draw).
    std::string result(bool claim_draw = false) const;

    // --- Validity ---------------------------------------------------------------------------
    std::uint32_t status() const;
    bool is_valid() const { return status() == StatusValid; }

    // --- Editing (set-up). Each edit makes the current position the new root (the move stack
    // is cleared) and drops castling rights that are no longer backed. ---------------------
    void set_piece_at(Square sq, std::optional<Piece> piece);
    void remove_piece_at(Square sq) { set_piece_at(sq, std::nullopt); }
    void clear(); // empty board, White to move, no rights, no en-passant square, counters 0 1
    void set_turn(Color color);
    // Sets the rights from "KQkq"-style text ("-" or "" for none), keeping only those the
    // position can have. Returns false (nothing changed) for text that is not castling syntax.
    bool set_castling_fen(std::string_view castling);
    void set_ep_square(std::optional<Square> sq);
    void set_halfmove_clock(int n);
    void set_fullmove_number(int n);

    friend bool operator==(const Board& a, const Board& b); // same position, root and stack

    // Internal state of one position, public only so that the library's units can share it.
    struct State {
        std::array<std::uint64_t, 6> by_type{};
        std::array<std::uint64_t, 2> by_color{};
        Color turn = Color::White;
        std::uint8_t castling = 0;
        std::int8_t ep = -1; // -1 when none
        int halfmove = 0;
        int fullmove = 1;
    };
    const State& state() const { return st_; }

private:
    void make_root();
    void clean_castling();
    bool same_position(const State& a, const State& b) const;

    State st_;
    std::vector<State> history_; // states before each move of stack_
    std::vector<Move> stack_;
};

} // namespace chess
