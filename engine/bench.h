// The benchmark: fixed positions searched to a fixed depth with everything
// learned cleared first, so the node total is the engine's signature.
#pragma once
#include <cstdint>

struct BenchResult {
    std::uint64_t nodes;
    std::int64_t ms;
};

// Searches the benchmark positions (printing their searches) and prints the
// summary block. Depths above the search's limit are clamped.
BenchResult run_bench(int depth);
