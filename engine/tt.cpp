#include "tt.h"
#include <cstring>
#include "platform.h"

TTEntry* tt_table = nullptr;
std::size_t tt_count = 0;
std::uint8_t tt_age = 0;

void tt_free() {
    platform::free_table(tt_table, tt_count * sizeof(TTEntry));
    tt_table = nullptr;
    tt_count = 0;
}

void tt_resize(int mb) {
    tt_free();
    const std::uint64_t bytes = static_cast<std::uint64_t>(mb < 0 ? 0 : mb) << 20;
    std::size_t count = 1;
    while ((count * 2) * sizeof(TTEntry) <= bytes) count *= 2;
    // The pages stay with the system until they are touched, so a large
    // default table costs nothing at start-up.
    tt_table = static_cast<TTEntry*>(platform::allocate_table(count * sizeof(TTEntry)));
    tt_count = tt_table ? count : 0;
}

void tt_clear() {
    tt_age = 0;
    // Writing the zeros keeps every page in memory. Handing the pages back
    // instead would be quicker here, but each first touch of a page in the
    // next search then costs a page fault that zeroes 2 MB (several
    // milliseconds each on a virtual machine), all counted against that
    // search's clock: a short first move would see only a ply or two.
    if (tt_table) std::memset(static_cast<void*>(tt_table), 0, tt_count * sizeof(TTEntry));
}

static void write_entry(TTEntry& e, U64 key, int score, std::uint8_t bound, int depth, Move move, int ply) {
    e.key = key;
    e.score = static_cast<std::int16_t>(tt_score_to_entry(score, ply));
    e.move = move;
    e.depth = static_cast<std::uint8_t>(depth < 0 ? 0 : depth > 255 ? 255 : depth);
    e.bound = bound;
    e.age = tt_age;
}

void tt_store(U64 key, int score, std::uint8_t bound, int depth, Move move, int ply) {
    if (!tt_table) return;
    TTEntry& e = tt_table[key & (tt_count - 1)];
    if (e.key != 0 && e.key != key && e.age == tt_age && depth < e.depth) return;
    write_entry(e, key, score, bound, depth, move, ply);
}

void tt_store_qsearch(U64 key, int score, std::uint8_t bound, Move move, int ply) {
    if (!tt_table) return;
    TTEntry& e = tt_table[key & (tt_count - 1)];
    if (e.key != 0 && e.key != key && e.age == tt_age && e.depth > 0) return;
    write_entry(e, key, score, bound, 0, move, ply);
}
