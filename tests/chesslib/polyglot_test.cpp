// Polyglot keys and book reading.
#include "chesslib/polyglot.h"
#include "common/standard_positions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <unistd.h>

namespace {

using chess::Board;

// Tests Polyglot hashing and book reading. `after` replays UCI moves from the starting board. The
// key tests compare `chess::polyglot_key` with published vectors, both after replaying the moves
// and after a FEN round trip. They also check that an en-passant file counts whenever a pawn
// stands beside the pushed pawn. The book tests use `BookFile` to write a temporary book, open it
// with `Reader::open`, and query it through `find_all`, `weighted_choice` and `pick_weighted`.
// They also check the refusal messages for bad files, and read an installed system book when one
// is present.
Board after(const char* moves) {
    Board b;
    for (const std::string& m : test_positions::split_moves(moves)) b.push(*chess::Move::from_uci(m));
    return b;
}

TEST(PolyglotKey, PublishedVectors) {
    for (const auto& c : test_positions::POLYGLOT_KEYS) {
        EXPECT_EQ(chess::polyglot_key(after(c.moves)), c.key) << c.moves;
        // The key depends on the position only, however it was reached.
        auto fen = Board::from_fen(after(c.moves).fen(chess::EpField::Always));
        EXPECT_EQ(chess::polyglot_key(*fen), c.key);
    }
}

TEST(PolyglotKey, EnPassantFileCountsWhenAPawnStandsReadyEvenIfPinned) {
    // The d4 pawn is pinned, so the capture is not legal, but the key still counts the file.
    Board pinned = *Board::from_fen("8/8/8/8/k2p3R/8/4P3/4K3 w - - 0 1");
    pinned.push(*chess::Move::from_uci("e2e4"));
    // Writing the FEN with only legal en-passant squares drops the e3 target, so `no_ep` is the
    // same position without it.
    Board no_ep = *Board::from_fen(pinned.fen(chess::EpField::Legal));
    EXPECT_NE(chess::polyglot_key(pinned), chess::polyglot_key(no_ep));
}

// A book written by the test: 16-byte big-endian records sorted by key.
class BookFile {
public:
    struct Record {
        std::uint64_t key;
        std::uint16_t move, weight;
        std::uint32_t learn;
    };
    // Records are sorted by key before writing, and the file is removed when the object is
    // destroyed.
    explicit BookFile(std::vector<Record> records, std::size_t extra_bytes = 0) {
        char name[] = "/tmp/chesslib_bookXXXXXX";
        // `mkstemp` replaces the XXXXXX with a unique suffix and creates the file. The descriptor
        // is closed at once because the ofstream reopens the file by path.
        int fd = mkstemp(name);
        close(fd);
        path_ = name;
        std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.key < b.key; });
        std::ofstream out(path_, std::ios::binary);
        auto put = [&](std::uint64_t v, int bytes) {
            // Writes the most significant byte first. For example, weight 10 with bytes=2 writes
            // 0x00 then 0x0A.
            for (int i = bytes - 1; i >= 0; --i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        for (const auto& r : records) {
            put(r.key, 8);
            put(r.move, 2);
            put(r.weight, 2);
            put(r.learn, 4);
        }
        // Zero padding after the records makes the size a non-multiple of 16. The ragged test's
        // one record plus 5 bytes gives 21 bytes.
        for (std::size_t i = 0; i < extra_bytes; ++i) out.put(0);
    }
    ~BookFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Packs the 16-bit book move: to-file in bits 0-2, to-rank in bits 3-5, from-file in bits 6-8,
// from-rank in bits 9-11, promotion from bit 12. For example, e2e4 gives 4 | 3<<3 | 4<<6 | 1<<9 =
// 796.
std::uint16_t raw_move(const char* uci, int promo = 0) {
    auto m = *chess::Move::from_uci(uci);
    return static_cast<std::uint16_t>(chess::square_file(m.to) | (chess::square_rank(m.to) << 3) |
                                      (chess::square_file(m.from) << 6) | (chess::square_rank(m.from) << 9) |
                                      (promo << 12));
}

TEST(PolyglotBook, EntriesInBookOrderWithCastlingAndPromotionsDecoded) {
    Board castle = *Board::from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    Board promo = *Board::from_fen("3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1");
    Board start;
    // `size` counts all 9 records, but `find_all` leaves out the illegal e2e5. The king-onto-rook
    // records decode as e1g1 and e1c1, and promotion codes 2 and 4 read as bishop and queen.
    BookFile book({
        {chess::polyglot_key(start), raw_move("e2e4"), 10, 7},
        {chess::polyglot_key(start), raw_move("d2d4"), 5, 0},
        {chess::polyglot_key(start), raw_move("e2e5"), 99, 0}, // not legal: left out
        {chess::polyglot_key(start), raw_move("g1f3"), 0, 0},
        {chess::polyglot_key(castle), raw_move("e1h1"), 3, 0},
        {chess::polyglot_key(castle), raw_move("e1a1"), 2, 0},
        {chess::polyglot_key(promo), raw_move("e7d8", 2), 1, 0},
        {chess::polyglot_key(promo), raw_move("e7e8", 4), 1, 0},
        {0xFFFFFFFFFFFFFFFFull, raw_move("a2a3"), 1, 0},
    });
    std::string error;
    auto reader = chess::polyglot::Reader::open(book.path(), &error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->size(), 9u);

    auto texts = [](const std::vector<chess::polyglot::Entry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.move.uci() + ":" + std::to_string(e.weight));
        return out;
    };
    // g1f3 has weight 0 yet is still listed, after the weighted moves in record order.
    auto at_start = reader->find_all(start);
    EXPECT_EQ(texts(at_start), (std::vector<std::string>{"e2e4:10", "d2d4:5", "g1f3:0"}));
    EXPECT_EQ(at_start[0].learn, 7u);
    EXPECT_EQ(texts(reader->find_all(castle)), (std::vector<std::string>{"e1g1:3", "e1c1:2"}));
    EXPECT_EQ(texts(reader->find_all(promo)), (std::vector<std::string>{"e7d8b:1", "e7e8q:1"}));
    EXPECT_TRUE(reader->find_all(after("h2h3")).empty());

    // Weighted choice: over many draws e2e4 comes about twice as often as d2d4, g1f3 never.
    std::mt19937_64 rng(42);
    std::map<std::string, int> seen;
    for (int i = 0; i < 3000; ++i) ++seen[reader->weighted_choice(start, rng)->move.uci()];
    EXPECT_EQ(seen.count("g1f3"), 0u);
    EXPECT_NEAR(double(seen["e2e4"]) / seen["d2d4"], 2.0, 0.3);
    // A position with no entries yields no choice.
    EXPECT_FALSE(reader->weighted_choice(after("h2h3"), rng));
}

TEST(PolyglotBook, PickWeightedUsesARunningSum) {
    // With weights 3, 0, 2 the running sums are 3, 3, 5. So r values 0-2 pick e2e4, 3-4 pick g1f3,
    // the zero-weight move is never picked, and r=5 reaches the total and picks nothing.
    std::vector<chess::polyglot::Entry> entries = {{chess::Move(12, 28), 3, 0}, {chess::Move(11, 27), 0, 0},
                                                   {chess::Move(6, 21), 2, 0}};
    const std::pair<std::uint64_t, const char*> cases[] = {{0, "e2e4"}, {2, "e2e4"}, {3, "g1f3"}, {4, "g1f3"}};
    for (const auto& [r, uci] : cases) EXPECT_EQ(chess::polyglot::pick_weighted(entries, r)->move.uci(), uci) << r;
    EXPECT_FALSE(chess::polyglot::pick_weighted(entries, 5));
    EXPECT_FALSE(chess::polyglot::pick_weighted({}, 0));
}

TEST(PolyglotBook, BadFilesAreRefused) {
    std::string error;
    EXPECT_FALSE(chess::polyglot::Reader::open("/nonexistent/book.bin", &error));
    EXPECT_EQ(error, "cannot open /nonexistent/book.bin");
    BookFile empty({});
    EXPECT_FALSE(chess::polyglot::Reader::open(empty.path(), &error));
    EXPECT_EQ(error, empty.path() + " is empty");
    // One 16-byte record plus 5 extra bytes makes a 21-byte file.
    BookFile ragged({{1, 2, 3, 4}}, 5);
    EXPECT_FALSE(chess::polyglot::Reader::open(ragged.path(), &error));
    EXPECT_EQ(error, ragged.path() + " is not a Polyglot book (its size is not a multiple of 16 bytes)");
}

TEST(PolyglotBook, DebianBookStartPosition) {
    const char* path = "/usr/share/games/gnuchess/book.bin";
    // The test is skipped rather than failed when the installed book is absent.
    if (!std::ifstream(path)) GTEST_SKIP() << "gnuchess-book is not installed (" << path << ")";
    auto reader = chess::polyglot::Reader::open(path);
    ASSERT_TRUE(reader);
    auto entries = reader->find_all(Board());
    // The installed book holds 13 start-position moves, expected in falling weight order.
    ASSERT_EQ(entries.size(), 13u);
    EXPECT_EQ(entries[0].move.uci(), "e2e4");
    EXPECT_EQ(entries[0].weight, 12135);
    EXPECT_EQ(entries[1].move.uci(), "d2d4");
    EXPECT_EQ(entries[1].weight, 11257);
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_LE(entries[i].weight, entries[i - 1].weight) << "the book lists the best-weighted moves first";
}

} // namespace
