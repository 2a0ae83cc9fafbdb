// Transposition table: one directly mapped array of 16-byte entries, one slot
// per index, compared by the full Zobrist key.
#pragma once
#include <cstddef>
#include <cstdint>
#include "types.h"

enum Bound : std::uint8_t { BOUND_EXACT = 0, BOUND_LOWER = 1, BOUND_UPPER = 2 };

struct TTEntry {
    U64 key;             // 0 marks an empty slot
    std::int16_t score;  // mate scores relative to the storing node
    Move move;
    std::uint8_t depth;  // 0 for quiescence entries
    std::uint8_t bound;
    std::uint8_t age;
};
static_assert(sizeof(TTEntry) == 16, "an entry is read as one 16-byte unit");

// Scores at or beyond this are mate (or tablebase) scores.
constexpr int MATE_BOUND = 30000;

extern TTEntry* tt_table;    // null when allocation failed
extern std::size_t tt_count;  // a power of two (0 without a table)
extern std::uint8_t tt_age;

// Re-allocates the table for `mb` megabytes (the largest power of two of
// entries that fits), every entry zero. Its pages are taken from the system
// only as they are first touched, so the start-up table costs nothing until
// it is used. On failure the table is absent and probes and stores are
// skipped. The age is left alone.
void tt_resize(int mb);
void tt_free();
// Zeroes every entry and sets the age to 0 ("ucinewgame", "setoption name
// Hash", bench). Afterwards every page of the table is in memory, so the
// searches that follow take no page faults in it.
void tt_clear();

// Mate scores are kept relative to the node that stores them, so a mate found
// at one distance from the root reads right from another.
constexpr int tt_score_to_entry(int score, int ply) {
    return score >= MATE_BOUND ? score + ply : score <= -MATE_BOUND ? score - ply : score;
}
constexpr int tt_score_from_entry(int stored, int ply) {
    return stored >= MATE_BOUND ? stored - ply : stored <= -MATE_BOUND ? stored + ply : stored;
}

// Starts loading the slot of `key` into the cache, so that the probe the
// child node makes soon after finds it there.
inline void tt_prefetch(U64 key) {
    if (tt_table) __builtin_prefetch(&tt_table[key & (tt_count - 1)]);
}

// The entry holding `key`, or null.
inline const TTEntry* tt_probe(U64 key) {
    if (!tt_table) return nullptr;
    const TTEntry* e = &tt_table[key & (tt_count - 1)];
    return e->key == key ? e : nullptr;
}

// The main search's store: a slot of another position is kept only while it
// belongs to the current search and is deeper.
void tt_store(U64 key, int score, std::uint8_t bound, int depth, Move move, int ply);
// Quiescence's store: kept only against a current-age entry of another
// position that came from the main search (depth above 0).
void tt_store_qsearch(U64 key, int score, std::uint8_t bound, Move move, int ply);
