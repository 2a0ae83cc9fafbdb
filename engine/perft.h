// Leaf counts of the legal move tree, the "perft" divide and the built-in suite.
#pragma once
#include "position.h"

struct BuiltinPosition {
    const char* label;
    const char* fen;
    int suite_depth;
    std::uint64_t expected;
};

// The suite's six positions; the benchmark searches the first five.
constexpr int BUILTIN_POSITION_COUNT = 6;
extern const BuiltinPosition BUILTIN_POSITIONS[BUILTIN_POSITION_COUNT];

// Leaves the position as it was; pos.hist + depth must stay within the undo stack.
std::uint64_t perft(Position& pos, int depth);
// Prints each legal move's count and the total; the depth is clamped to what
// the undo stack can hold.
void perft_divide(Position& pos, int depth);
// Prints the suite and returns the number of positions that passed.
int perft_suite();
