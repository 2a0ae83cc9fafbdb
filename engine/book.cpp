/*
 * Loads a Polyglot book file into a vector of entries sorted by key, and answers probes for a
 * position. book_load reads the whole file, decodes each 16-byte big-endian record and sorts the
 * records. book_probe computes the position's key with polyglot_key, finds the matching run with a
 * binary search, picks one entry at random in proportion to its weight, and maps its move onto the
 * engine's legal moves. The book vector, the own_book flag and the generator are shared state, so
 * a probe finds nothing until book_load has succeeded.
 */
#include "book.h"
#include <algorithm>
#include <climits>
#include <ctime>
#include <random>
#include "movegen.h"
#include "platform_files.h"
#include "position.h"

namespace {

constexpr U64 RANDOM64[781] = {
#include "data/polyglot_random64.inc"
};
// Offsets into RANDOM64: the twelve piece kinds take 64 entries each (0 ... 767), followed by four
// castling rights, eight en-passant files and one side-to-move entry.
constexpr int RANDOM_CASTLE = 768;
constexpr int RANDOM_EP = 772;
constexpr int RANDOM_TURN = 780;
constexpr int MAX_ENTRIES_PER_POSITION = 64;

std::vector<BookEntry> book;
std::mt19937 book_rng;

// Reads `bytes` bytes, most significant first; for example 0x01 0x02 gives 0x0102.
U64 read_be(const unsigned char* p, int bytes) {
    U64 v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// Polyglot numbers its kinds black pawn 0, white pawn 1, black knight 2, ...
int polyglot_kind(int piece) { return 2 * piece_type(piece) + (piece_color(piece) == WHITE ? 1 : 0); }

// The key includes the en-passant file only when a pawn of the side to move stands beside the
// target and can take. The file tests stop ep-9 or ep+9 from wrapping to the far edge of the
// board.
bool ep_capture_possible(const Position& pos) {
    if (pos.ep < 0 || pos.ep >= 64) return false;
    const int ep = pos.ep, file = file_of(ep);
    const int pawn = make_piece(pos.side, PAWN);
    auto pawn_on = [&](int sq) { return sq >= 0 && sq < 64 && pos.board[sq] == pawn; };
    if (pos.side == WHITE) return (file != 0 && pawn_on(ep - 9)) || (file != 7 && pawn_on(ep - 7));
    return (file != 0 && pawn_on(ep + 7)) || (file != 7 && pawn_on(ep + 9));
}

}  // namespace

bool own_book = false;

void book_clear() { book.clear(); }
const std::vector<BookEntry>& book_entries() { return book; }
void book_seed(std::uint32_t seed) { book_rng.seed(seed); }

void book_load(const std::string& path) {
    // The old book and the flag are dropped first, so every early return below leaves an empty
    // book with OwnBook off.
    book.clear();
    book.shrink_to_fit();
    own_book = false;
    // Only a regular file is opened for good: a FIFO or a device named as the
    // book would block the engine, a directory does not read.
    const int fd = platform::open_regular_file(path);
    if (fd < 0) return;
    std::uint64_t size = 0;
    // Sizes beyond 2 GiB are refused.
    if (!platform::file_size(fd, size) || size < 16 || size % 16 != 0 || size > INT32_MAX) {
        platform::close_file(fd);
        return;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    const bool read = platform::read_file(fd, bytes.data(), bytes.size());
    platform::close_file(fd);
    if (!read) return;
    std::vector<BookEntry> entries(bytes.size() / 16);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const unsigned char* p = &bytes[i * 16];
        // Bytes 0-7 are the key, 8-9 the move and 10-11 the weight; bytes 12-15 of each record are
        // not read.
        entries[i] = {read_be(p, 8), static_cast<std::uint16_t>(read_be(p + 8, 2)),
                      static_cast<std::uint16_t>(read_be(p + 10, 2))};
    }
    // The probe's binary search needs key order; a stable sort keeps the
    // file's order within a position, which decides the first 64 entries.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; });
    book = std::move(entries);
    own_book = true;
    book_rng.seed(static_cast<std::uint32_t>(std::time(nullptr)));
}

U64 polyglot_key(const Position& pos) {
    U64 key = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const int piece = pos.board[sq];
        if (piece >= 0 && piece < EMPTY) key ^= RANDOM64[64 * polyglot_kind(piece) + sq];
    }
    if (pos.castle & WHITE_OO) key ^= RANDOM64[RANDOM_CASTLE + 0];
    if (pos.castle & WHITE_OOO) key ^= RANDOM64[RANDOM_CASTLE + 1];
    if (pos.castle & BLACK_OO) key ^= RANDOM64[RANDOM_CASTLE + 2];
    if (pos.castle & BLACK_OOO) key ^= RANDOM64[RANDOM_CASTLE + 3];
    if (ep_capture_possible(pos)) key ^= RANDOM64[RANDOM_EP + file_of(pos.ep)];
    if (pos.side == WHITE) key ^= RANDOM64[RANDOM_TURN];
    return key;
}

Move book_probe(Position& pos) {
    if (!own_book || book.empty()) return NO_MOVE;
    const U64 key = polyglot_key(pos);
    auto it = std::lower_bound(book.begin(), book.end(), key,
                               [](const BookEntry& e, U64 k) { return e.key < k; });
    std::uint16_t moves[MAX_ENTRIES_PER_POSITION];
    std::uint32_t weights[MAX_ENTRIES_PER_POSITION];
    int n = 0;
    std::uint32_t sum = 0;
    // At most 64 entries are gathered for one key; any further entries for that key are never
    // chosen.
    for (; it != book.end() && it->key == key && n < MAX_ENTRIES_PER_POSITION; ++it, ++n) {
        moves[n] = it->move;
        weights[n] = it->weight;
        sum += it->weight;
    }
    if (sum == 0) return NO_MOVE;
    // r falls in [0, sum), and the loop walks the running total of the weights. With weights 1 and
    // 3, r = 0 picks the first entry and r = 1 ... 3 the second. Because r < sum, chosen always
    // stays below n.
    const std::uint32_t r = static_cast<std::uint32_t>(book_rng() % sum);
    std::uint32_t running = 0;
    int chosen = 0;
    while (chosen < n && (running += weights[chosen]) <= r) ++chosen;
    const std::uint16_t bm = moves[chosen];

    // Three bits each for the to file, to rank, from file and from rank, then the promotion piece
    // in bits 12-14.
    const int to_file = bm & 7, to_rank = (bm >> 3) & 7, from_file = (bm >> 6) & 7, from_rank = (bm >> 9) & 7;
    const int promo = (bm >> 12) & 7;
    const int from = from_rank * 8 + from_file;
    int to = to_rank * 8 + to_file;
    // The book writes castling as the king taking its own rook.
    if (from_file == 4 && pos.board[from] != EMPTY && piece_type(pos.board[from]) == KING) {
        if (to_file == 7) to = to_rank * 8 + 6;
        else if (to_file == 0) to = to_rank * 8 + 2;
    }
    // Matching against the generated legal moves means an entry that does not fit the position
    // yields NO_MOVE instead of an illegal move. The move returned is the engine's own encoding,
    // flags included.
    MoveList legal;
    gen_legal_moves(pos, legal);
    for (int i = 0; i < legal.count; ++i) {
        const Move m = legal.moves[i];
        if (move_from(m) != from || move_to(m) != to) continue;
        if (promo == 0 || (is_promotion(m) && promotion_type(m) == promo)) return m;
    }
    return NO_MOVE;
}
