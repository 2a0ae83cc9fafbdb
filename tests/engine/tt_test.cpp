#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tt.h"
#include "uci.h"

namespace {

class TranspositionTable : public ::testing::Test {
protected:
    void SetUp() override {
        tt_resize(1);
        tt_age = 0;
    }
    void TearDown() override { tt_free(); }
    static const TTEntry& slot(U64 key) { return tt_table[key & (tt_count - 1)]; }
};

TEST_F(TranspositionTable, SizeIsLargestPowerOfTwoThatFits) {
    const struct { int mb; std::size_t entries; } cases[] = {
        {1, 65536}, {3, 131072}, {256, std::size_t(1) << 24}, {0, 1},
    };
    for (const auto& c : cases) {
        tt_resize(c.mb);
        ASSERT_NE(tt_table, nullptr);
        EXPECT_EQ(tt_count, c.entries) << c.mb << " MB";
    }
}

TEST_F(TranspositionTable, ResizeEmptiesTableAndKeepsAge) {
    tt_age = 7;
    tt_store(42, 10, BOUND_EXACT, 3, 0x1234, 0);
    tt_resize(2);
    EXPECT_EQ(tt_probe(42), nullptr);
    EXPECT_EQ(tt_age, 7);
}

TEST_F(TranspositionTable, RoundTripClampsDepthAndKeepsFields) {
    tt_store(99, -123, BOUND_UPPER, 300, 0x0ABC, 4);
    const TTEntry* e = tt_probe(99);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->score, -123);
    EXPECT_EQ(e->move, 0x0ABC);
    EXPECT_EQ(e->depth, 255);
    EXPECT_EQ(e->bound, BOUND_UPPER);
    EXPECT_EQ(tt_probe(99 + tt_count), nullptr) << "a different key in the same slot is no hit";
}

TEST_F(TranspositionTable, MateScoresAreRelativeToTheNode) {
    const struct { int score, store_ply, stored, probe_ply, read; } cases[] = {
        {31000 - 10, 5, 31000 - 5, 7, 31000 - 12},   // mate 10 plies from the root, found at ply 5
        {-(31000 - 10), 5, -(31000 - 5), 7, -(31000 - 12)},
        {30871, 3, 30874, 3, 30871},                  // tablebase wins convert the same way
        {29999, 5, 29999, 9, 29999},                  // ordinary scores are kept as they are
        {-29999, 5, -29999, 9, -29999},
    };
    for (const auto& c : cases) {
        tt_store(1234, c.score, BOUND_EXACT, 5, 0, c.store_ply);
        const TTEntry* e = tt_probe(1234);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->score, c.stored) << c.score;
        EXPECT_EQ(tt_score_from_entry(e->score, c.probe_ply), c.read) << c.score;
    }
}

TEST_F(TranspositionTable, ReplacementRules) {
    const U64 a = 5, b = 5 + tt_count;  // same slot, different positions
    tt_store(a, 1, BOUND_EXACT, 6, 0, 0);
    tt_store(b, 2, BOUND_EXACT, 5, 0, 0);
    EXPECT_EQ(slot(a).key, a) << "a shallower store of another position keeps a current deeper entry";
    tt_store(a, 3, BOUND_LOWER, 1, 0, 0);
    EXPECT_EQ(slot(a).score, 3) << "the same position is always overwritten";
    tt_store(b, 4, BOUND_EXACT, 2, 0, 0);
    EXPECT_EQ(slot(a).key, b) << "equal or greater depth replaces";
    tt_store(a, 5, BOUND_EXACT, 9, 0, 0);
    tt_age++;
    tt_store(b, 6, BOUND_EXACT, 1, 0, 0);
    EXPECT_EQ(slot(a).key, b) << "entries of an earlier search are always replaced";
}

TEST_F(TranspositionTable, QuiescenceReplacementRules) {
    const U64 a = 8, b = 8 + tt_count;
    tt_store(a, 1, BOUND_EXACT, 12, 0x0101, 0);
    tt_store_qsearch(a, 2, BOUND_LOWER, 0, 0);
    EXPECT_EQ(slot(a).score, 2) << "a quiescence result replaces a deep entry of the same position";
    EXPECT_EQ(slot(a).depth, 0);
    tt_store(a, 1, BOUND_EXACT, 12, 0, 0);
    tt_store_qsearch(b, 3, BOUND_EXACT, 0, 0);
    EXPECT_EQ(slot(a).key, a) << "a current deeper entry of another position is kept";
    tt_store_qsearch(a, 4, BOUND_EXACT, 0, 0);
    tt_store_qsearch(b, 5, BOUND_UPPER, 0, 0);
    EXPECT_EQ(slot(a).key, b) << "a depth-0 entry of another position is replaced";
}

// Small tables and those that huge pages back (2 MB and more, aligned to
// 2 MB) are cleared alike: every byte reads zero again, and the table is
// used again as before.
TEST_F(TranspositionTable, ClearZeroesEntriesAndAge) {
    for (int mb : {1, 8}) {
        tt_resize(mb);
        const std::size_t bytes = tt_count * sizeof(TTEntry);
        if (mb >= 2) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(tt_table) % (2u << 20), 0u);
        }
        std::memset(static_cast<void*>(tt_table), 0xA5, bytes);
        tt_age = 200;
        tt_clear();
        EXPECT_EQ(tt_age, 0);
        const unsigned char* b = reinterpret_cast<const unsigned char*>(tt_table);
        EXPECT_EQ(std::count(b, b + bytes, 0), static_cast<std::ptrdiff_t>(bytes)) << mb << " MB";
        tt_store(77, 1, BOUND_EXACT, 3, 0, 0);
        ASSERT_NE(tt_probe(77), nullptr) << mb << " MB";
        tt_clear();
        EXPECT_EQ(tt_probe(77), nullptr) << mb << " MB";
    }
}

// The system pages (4 KB each) of the table that are not in memory yet.
std::size_t pages_not_in_memory() {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = tt_count * sizeof(TTEntry);
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    EXPECT_EQ(mincore(tt_table, bytes, resident.data()), 0);
    return static_cast<std::size_t>(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return !(r & 1); }));
}

// A search that touches a page of the table first pays for the fault, which
// zeroes 2 MB and costs milliseconds on a virtual machine, on its own clock.
// The commands the host follows with "isready" leave the whole table in
// memory; only the start-up table waits until it is used.
TEST_F(TranspositionTable, ClearingAndTheHashOptionLeaveEveryPageInMemory) {
    tt_resize(8);
    EXPECT_GT(pages_not_in_memory(), 0u) << "a fresh table takes its pages only when touched";
    tt_clear();
    EXPECT_EQ(pages_not_in_memory(), 0u) << "ucinewgame";
    tt_store(3, 1, BOUND_EXACT, 1, 0, 0);
    tt_clear();
    EXPECT_EQ(pages_not_in_memory(), 0u) << "a used table cleared again";
    uci_setoption("setoption name Hash value 4");
    EXPECT_EQ(tt_count * sizeof(TTEntry), std::size_t(4) << 20);
    EXPECT_EQ(pages_not_in_memory(), 0u) << "setoption name Hash";
}

TEST_F(TranspositionTable, AgeWrapsAfter256Searches) {
    const std::uint8_t start = tt_age;
    for (int i = 0; i < 256; ++i) tt_age++;
    EXPECT_EQ(tt_age, start);
}

TEST_F(TranspositionTable, AbsentTableSkipsProbesAndStores) {
    tt_free();
    tt_store(1, 1, BOUND_EXACT, 1, 0, 0);
    tt_store_qsearch(1, 1, BOUND_EXACT, 0, 0);
    tt_clear();
    EXPECT_EQ(tt_probe(1), nullptr);
}

}  // namespace
