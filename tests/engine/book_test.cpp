/*
 * Writes small Polyglot books byte by byte into a temporary file, loads them with book_load and
 * checks what book_probe picks. The tests cover key computation against published vectors,
 * legality filtering, promotion and castling codes, weighted choice, sorting on load and rejection
 * of bad files. The loaded book and the own_book switch are process-wide, so TearDown clears both
 * after each test.
 */
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "book.h"
#include "common/standard_positions.h"
#include "position_helpers.h"

namespace {

// Book move codes: to-file, to-rank, from-file, from-rank, promotion.
constexpr std::uint16_t E2E4 = 0x031C, D2D4 = 0x02DB, E1H1 = 0x0107, E7E8 = 0x0D3C, E7E8_KNIGHT = 0x1D3C,
                        E5F6 = 0x092D, D7D5 = 0x0CE3;
constexpr U64 START_KEY = test_positions::POLYGLOT_START_KEY;

// One 16-byte book record; the four bytes after the weight are always written as zero.
struct RawEntry {
    U64 key;
    std::uint16_t move, weight;
};

class Book : public ::testing::Test {
protected:
    std::string path_;
    void SetUp() override {
        char name[] = "/tmp/marovant_book_XXXXXX";
        // mkstemp creates a unique file; the descriptor is closed at once because write_book
        // reopens the file by path.
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = name;
    }
    void TearDown() override {
        std::remove(path_.c_str());
        book_clear();
        own_book = false;
    }
    // Fields are written big-endian: 8 key bytes, most significant first, then the move and the
    // weight. extra_bytes appends zeros so the file length need not be a multiple of 16.
    void write_book(const std::vector<RawEntry>& entries, int extra_bytes = 0) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        for (const RawEntry& e : entries) {
            unsigned char b[16] = {};
            for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(e.key >> (56 - 8 * i));
            b[8] = static_cast<unsigned char>(e.move >> 8);
            b[9] = static_cast<unsigned char>(e.move);
            b[10] = static_cast<unsigned char>(e.weight >> 8);
            b[11] = static_cast<unsigned char>(e.weight);
            out.write(reinterpret_cast<const char*>(b), 16);
        }
        for (int i = 0; i < extra_bytes; ++i) out.put('\0');
    }
    // Plays the moves from the FEN and returns the book move as UCI text, "0000" when there is
    // none.
    std::string probe(const std::string& fen, const std::vector<std::string>& moves = {}) {
        Position pos = position_from(fen);
        play(pos, moves);
        return move_to_uci(book_probe(pos)).str();
    }
};

TEST_F(Book, PublishedPolyglotKeys) {
    for (const auto& c : test_positions::POLYGLOT_KEYS) {
        Position pos = position_from(START_FEN);
        play(pos, test_positions::split_moves(c.moves));
        EXPECT_EQ(polyglot_key(pos), c.key) << c.moves;
    }
}

TEST_F(Book, AnswersFromTheBookOnlyWhenLegalAndSwitchedOn) {
    const U64 after_e4 = test_positions::POLYGLOT_AFTER_E4_KEY;
    // After 1.e4 no black pawn can take en passant, so that key has no en-passant part. After
    // 2...f5 the e5 pawn can take, so this key has one.
    const U64 after_f5 = test_positions::POLYGLOT_KEYS[4].key;  // 1.e4 d5 2.e5 f5: e5xf6 en passant is on
    write_book({{START_KEY, E2E4, 1}, {after_e4, D7D5, 1}, {after_f5, E5F6, 1}, {0x1a3e7cad2cd1652eULL, E7E8, 1},
                {0xb663577df5f241bbULL, E1H1, 1}});
    book_load(path_);
    ASSERT_TRUE(own_book);
    EXPECT_EQ(probe(START_FEN), "e2e4");
    EXPECT_EQ(probe(START_FEN, {"e2e4"}), "d7d5") << "after 1.e4 the key has no en-passant part";
    EXPECT_EQ(probe(START_FEN, {"e2e4", "d7d5", "e4e5", "f7f5"}), "e5f6") << "an en-passant capture";
    // E7E8 has a zero promotion field, which is read as a queen.
    EXPECT_EQ(probe("8/4P1k1/8/8/8/8/8/4K3 w - - 0 1"), "e7e8q") << "no promotion code gives the queen";
    EXPECT_EQ(probe(START_FEN, {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5"}), "e1g1")
        << "the king taking its rook is castling";
    EXPECT_EQ(probe("8/8/8/8/8/8/8/8 w - - 0 1"), "0000") << "position not in the book";
    // own_book is read at each probe; the loaded entries stay in memory while it is off.
    own_book = false;
    EXPECT_EQ(probe(START_FEN), "0000");
    own_book = true;
    EXPECT_EQ(probe(START_FEN), "e2e4") << "switched on again without a reload";
}

TEST_F(Book, PromotionCodeAndIllegalCastling) {
    // In the start position castling is illegal, so the E1H1 entry is rejected instead of played.
    write_book({{START_KEY, E1H1, 1}, {0x1a3e7cad2cd1652eULL, E7E8_KNIGHT, 1}});
    book_load(path_);
    EXPECT_EQ(probe(START_FEN), "0000") << "castling through pieces is no book move";
    EXPECT_EQ(probe("8/4P1k1/8/8/8/8/8/4K3 w - - 0 1"), "e7e8n");
}

TEST_F(Book, WeightsDecideHowOftenAMoveIsChosen) {
    // Weights 3:1 give an expected 300 of 400 for e2e4; the fixed seed makes the counts
    // repeatable, and the bounds allow a spread of 35 either way.
    write_book({{START_KEY, E2E4, 3}, {START_KEY, D2D4, 1}});
    book_load(path_);
    book_seed(12345);
    std::map<std::string, int> counts;
    for (int i = 0; i < 400; ++i) counts[probe(START_FEN)]++;
    EXPECT_EQ(counts["e2e4"] + counts["d2d4"], 400);
    EXPECT_GT(counts["e2e4"], 265);
    EXPECT_LT(counts["e2e4"], 335);
}

TEST_F(Book, ZeroWeightsAndEntriesBeyondTheFirst64AreNeverChosen) {
    write_book({{START_KEY, E2E4, 0}});
    book_load(path_);
    EXPECT_EQ(probe(START_FEN), "0000");
    // 64 zero-weight entries come first, so D2D4's weight of 5 lies past the first 64 and is still
    // not chosen.
    std::vector<RawEntry> many(64, RawEntry{START_KEY, E2E4, 0});
    many.push_back({START_KEY, D2D4, 5});
    write_book(many);
    book_load(path_);
    EXPECT_EQ(probe(START_FEN), "0000");
}

TEST_F(Book, UnsortedBookIsSortedOnLoad) {
    // The start key sits between the other two keys, so a lookup finds it only after the entries
    // are sorted.
    write_book({{0xFFFF000000000000ULL, D2D4, 1}, {START_KEY, E2E4, 1}, {0x0000000000000001ULL, D2D4, 1}});
    book_load(path_);
    EXPECT_EQ(probe(START_FEN), "e2e4");
}

TEST_F(Book, BadFilesLeaveNoBookAndSwitchItOff) {
    // Lengths of 17, 0 and 15 bytes are either zero or not a multiple of 16.
    const struct { const char* what; int entries, extra; } cases[] = {
        {"17 bytes", 1, 1}, {"empty file", 0, 0}, {"15 bytes", 0, 15},
    };
    for (const auto& c : cases) {
        write_book(std::vector<RawEntry>(std::size_t(c.entries), RawEntry{START_KEY, E2E4, 1}), c.extra);
        own_book = true;
        book_load(path_);
        EXPECT_FALSE(own_book) << c.what;
        EXPECT_TRUE(book_entries().empty()) << c.what;
    }
    own_book = true;
    book_load("/nonexistent/book.bin");
    EXPECT_FALSE(own_book) << "missing file";
    book_load("/tmp");
    EXPECT_FALSE(own_book) << "a directory";
    const std::string fifo = path_ + ".fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    own_book = true;
    book_load(fifo);  // returns at once: nothing writes to the FIFO
    std::remove(fifo.c_str());
    EXPECT_FALSE(own_book) << "a FIFO";
}

// The test is skipped when the book is absent; 2885728 bytes is 180358 records.
TEST_F(Book, DebianBookAnswersTheStartPosition) {
    const char* path = "/usr/share/games/gnuchess/book.bin";
    if (access(path, R_OK) != 0) GTEST_SKIP() << "gnuchess-book is not installed (" << path << ")";
    book_load(path);
    ASSERT_TRUE(own_book);
    EXPECT_EQ(book_entries().size() * 16, 2885728u);
    EXPECT_NE(probe(START_FEN), "0000");
}

}  // namespace
