// The benchmark: fixed positions searched to a fixed depth with everything
// learned cleared first, so the node total is the engine's signature.
#pragma once
#include <cstdint>

struct BenchResult {
    std::uint64_t nodes;
    std::int64_t ms;
};

constexpr int BENCH_POSITIONS = 5;

// Searches the benchmark positions (printing their searches) and prints the
// summary block. Depths above the search's limit are clamped.
BenchResult run_bench(int depth);

// The steps of run_bench, for benchmarks that time them apart: forgetting
// what earlier searches learned (the table and the move-ordering tables), and
// searching position `index` to `depth` (its node count).
void bench_forget();
std::uint64_t bench_search(int index, int depth);
