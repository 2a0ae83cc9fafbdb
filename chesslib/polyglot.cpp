/*
 * Computes Polyglot position keys and reads Polyglot books of 16-byte big-endian records sorted by
 * key. polyglot_key XORs one table entry for each piece, each castling right, a capturable
 * en-passant file and White to move. find_all hashes the board, binary-searches the file for the
 * first record with that key, decodes each matching move and keeps the legal ones. weighted_choice
 * draws a number below the total weight and lets pick_weighted map it to an entry.
 */
#include "chesslib/polyglot.h"

#include "chesslib/position_ops.h"

namespace chess {

using namespace detail;

namespace {

// The Random64 table is part of the book format, so it is written once: the
// engine's book reader includes the same file.
constexpr std::uint64_t POLYGLOT_RANDOM[781] = {
#include "engine/data/polyglot_random64.inc"
};

} // namespace

std::uint64_t polyglot_key(const Board& board) {
    const State& s = board.state();
    std::uint64_t key = 0;
    // Piece entries fill 0..767: a white knight (t == 1) on square 6 uses 64 * (2 * 1 + 1) + 6 =
    // 198.
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < 6; ++t)
            // Kinds run black pawn, white pawn, black knight, ...: 2 * type + (1 for White).
            for (Bitboard b = s.by_type[t] & s.by_color[c]; b;) key ^= POLYGLOT_RANDOM[64 * (2 * t + (c == 0)) + pop_lsb(b)];
    static const CastlingRight order[4] = {WhiteKingside, WhiteQueenside, BlackKingside, BlackQueenside};
    for (int i = 0; i < 4; ++i)
        if (s.castling & order[i]) key ^= POLYGLOT_RANDOM[768 + i];
    // The file counts only when a pawn of the side to move could take: an en-passant square on
    // file 4 adds entry 776.
    if (ep_capture_adjacent(s)) key ^= POLYGLOT_RANDOM[772 + square_file(s.ep)];
    if (s.turn == Color::White) key ^= POLYGLOT_RANDOM[780];
    return key;
}

namespace polyglot {

// Bits 0-5 hold the target's file and rank, bits 6-11 the origin's, bits 12-14 the promotion;
// codes 0 and 5-7 give no promotion.
Move decode_move(const Board& board, std::uint16_t raw) {
    Square to = make_square(raw & 7, (raw >> 3) & 7);
    Square from = make_square((raw >> 6) & 7, (raw >> 9) & 7);
    int promo = (raw >> 12) & 7;
    static const PieceType promotions[] = {PieceType::Knight, PieceType::Bishop, PieceType::Rook, PieceType::Queen};
    Move m(from, to, promo >= 1 && promo <= 4 ? std::optional<PieceType>(promotions[promo - 1]) : std::nullopt);
    // Books write castling as the king taking its own rook.
    auto piece = board.piece_at(from);
    bool king_at_home = piece && piece->type == PieceType::King && piece->color == board.turn() &&
                        (from == 4 || from == 60);
    // A king on its home square moving to file 7 or 0 of its own rank becomes the two-square
    // castling move: 4 to 7 becomes 4 to 6.
    if (king_at_home && square_rank(to) == square_rank(from) && (square_file(to) == 7 || square_file(to) == 0))
        m.to = square_file(to) == 7 ? from + 2 : from - 2;
    return m;
}

std::optional<Entry> pick_weighted(const std::vector<Entry>& entries, std::uint64_t r) {
    std::uint64_t sum = 0;
    for (const Entry& e : entries) {
        // Weights 3 and 1: r of 0-2 picks the first entry, 3 the second, 4 or more none.
        sum += e.weight;
        if (sum > r) return e;
    }
    return std::nullopt;
}

std::optional<Reader> Reader::open(const std::string& path, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<Reader> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (!*file) return fail("cannot open " + path);
    file->seekg(0, std::ios::end);
    std::streamoff size = file->tellg();
    // tellg gives -1 when it fails, which also lands here.
    if (size <= 0) return fail(path + " is empty");
    if (size % 16 != 0) return fail(path + " is not a Polyglot book (its size is not a multiple of 16 bytes)");
    Reader r;
    r.file_ = std::move(file);
    r.records_ = static_cast<std::uint64_t>(size) / 16;
    return r;
}

bool Reader::read_record(std::uint64_t index, Raw& out) const {
    unsigned char buf[16];
    // Clears an eof or fail state left by an earlier read, so that the seek can succeed.
    file_->clear();
    file_->seekg(static_cast<std::streamoff>(index * 16));
    if (!file_->read(reinterpret_cast<char*>(buf), 16)) return false;
    auto be = [&](int at, int len) {
        std::uint64_t v = 0;
        for (int i = 0; i < len; ++i) v = (v << 8) | buf[at + i];
        return v;
    };
    out.key = be(0, 8);
    out.move = static_cast<std::uint16_t>(be(8, 2));
    out.weight = static_cast<std::uint16_t>(be(10, 2));
    out.learn = static_cast<std::uint32_t>(be(12, 4));
    return true;
}

std::vector<Entry> Reader::find_all(const Board& board) const {
    std::vector<Entry> out;
    if (!file_) return out;
    std::uint64_t key = polyglot_key(board);
    // First record whose key is not below `key`.
    std::uint64_t lo = 0, hi = records_;
    Raw rec{};
    // Lower-bound search: lo ends at the first record whose key is not below the board's, or at
    // records_ when there is none; a failed read ends the look-up with nothing.
    while (lo < hi) {
        std::uint64_t mid = lo + (hi - lo) / 2;
        if (!read_record(mid, rec)) return out;
        if (rec.key < key) lo = mid + 1;
        else hi = mid;
    }
    // Equal keys are adjacent in the sorted file; the loop stops at the first other key, the end,
    // or a failed read, and drops moves not legal here.
    for (std::uint64_t i = lo; i < records_ && read_record(i, rec) && rec.key == key; ++i) {
        Move m = decode_move(board, rec.move);
        if (board.is_legal(m)) out.push_back(Entry{m, rec.weight, rec.learn});
    }
    return out;
}

std::optional<Entry> Reader::weighted_choice(const Board& board, std::mt19937_64& rng) const {
    auto entries = find_all(board);
    std::uint64_t total = 0;
    for (const Entry& e : entries) total += e.weight;
    if (total == 0) return std::nullopt;
    // With total > 0, a draw in [0, total - 1] always reaches an entry in pick_weighted.
    return pick_weighted(entries, std::uniform_int_distribution<std::uint64_t>(0, total - 1)(rng));
}

} // namespace polyglot
} // namespace chess
