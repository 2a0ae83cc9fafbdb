// The keys of the position index and the duplicate hash of a game.
#include <QByteArray>
#include <QCryptographicHash>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/database_sql.h"
#include "chesslib/game.h"
#include "chesslib/pgn.h"

namespace analysis {

namespace {

constexpr std::uint64_t PAWN_HASH_MULTIPLIER = 0x9E3779B97F4A7C15ULL;
// Only the first 40 plies enter the duplicate key.
constexpr std::size_t DUP_HASH_MOVES = 40;

}  // namespace

// Reads the 64 bits as two's complement: 2^63 maps to the smallest int64, and all ones to -1,
// since ~key is then 0.
std::int64_t zobrist_signed(std::uint64_t key) {
    constexpr std::uint64_t sign = 1ULL << 63;
    if (key < sign) return static_cast<std::int64_t>(key);
    // key - 2^64, written so that no step overflows.
    return -static_cast<std::int64_t>(~key) - 1;
}

// Only White's pawn set is multiplied, wrapping modulo 2^64, before the XOR with Black's set. The
// result is then stored as a signed value.
std::int64_t pawn_structure_hash(const chess::Board& board) {
    const auto& st = board.state();
    const std::uint64_t pawns = st.by_type[static_cast<int>(chess::PieceType::Pawn)];
    const std::uint64_t white = pawns & st.by_color[static_cast<int>(chess::Color::White)];
    const std::uint64_t black = pawns & st.by_color[static_cast<int>(chess::Color::Black)];
    return zobrist_signed((white * PAWN_HASH_MULTIPLIER) ^ black);
}

// The key is White|Black|Date| followed by the SAN of up to 40 plies joined by '|'. Each SAN is
// taken from the board before its move is pushed without legality checks. The hash is the SHA-1
// hex of this text.
std::string game_dup_hash(const chess::Game& game) {
    std::string key = game.headers.value("White") + "|" + game.headers.value("Black") + "|" +
                      game.headers.value("Date") + "|";
    chess::Board board = game.start_board();
    std::size_t n = 0;
    for (const chess::GameNode* node = game.next(); node && n < DUP_HASH_MOVES; node = node->next(), ++n) {
        if (n) key += '|';
        key += board.san(node->move());
        board.push_unchecked(node->move());
    }
    return QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha1).toHex().toStdString();
}

// A game that parsed with errors and has no moves counts as unreadable. A game with errors but at
// least one move is still returned. Any exception also gives nothing.
std::optional<chess::Game> db::first_readable_game(std::string_view pgn) {
    try {
        auto game = chess::pgn::read_game(pgn);
        if (game && !game->errors.empty() && !game->next()) return std::nullopt;
        return game;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> game_dup_hash_from_pgn(std::string_view pgn) {
    const auto game = db::first_readable_game(pgn);
    if (!game) return std::nullopt;
    return game_dup_hash(*game);
}

}  // namespace analysis
