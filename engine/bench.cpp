/*
 * Runs the fixed benchmark. Each built-in position is searched from a cleared state, so the summed
 * node count depends only on the positions and the depth. run_bench times the whole loop and
 * prints nodes, milliseconds and nodes per second.
 */
#include "bench.h"
#include <cstdio>
#include "movepick.h"
#include "perft.h"
#include "platform.h"
#include "position.h"
#include "search.h"
#include "tt.h"

void bench_forget() {
    clear_ordering_tables();
    tt_clear();
}

std::uint64_t bench_search(int index, int depth) {
    Position pos{};
    parse_fen(pos, BUILTIN_POSITIONS[index].fen);
    GoLimits limits;
    // Clamped the same way as in run_bench, so a direct caller cannot ask for more plies than the
    // search supports.
    limits.depth = depth > MAX_PLY - 1 ? MAX_PLY - 1 : depth;
    search_root(pos, limits);
    // The count left in search_state by the search just run.
    return search_state.nodes;
}

BenchResult run_bench(int depth) {
    if (depth > MAX_PLY - 1) depth = MAX_PLY - 1;
    const std::uint64_t start = platform::now_ms();
    std::uint64_t total = 0;
    for (int i = 0; i < BENCH_POSITIONS; ++i) {
        // Clearing before every position keeps each search independent of the ones before it, so
        // the total does not change with the loop order.
        bench_forget();
        total += bench_search(i, depth);
    }
    const std::int64_t elapsed = static_cast<std::int64_t>(platform::now_ms() - start);
    // Example: 2,000,000 nodes in 500 ms give 4,000,000; a run shorter than one millisecond
    // reports 0 rather than dividing by zero.
    const std::uint64_t nps = elapsed > 0 ? total * 1000 / static_cast<std::uint64_t>(elapsed) : 0;
    std::printf("\n=== Bench ===\nDepth   : %d\nNodes   : %llu\nTime    : %lld ms\nNPS     : %llu\n", depth,
                static_cast<unsigned long long>(total), static_cast<long long>(elapsed),
                static_cast<unsigned long long>(nps));
    std::fflush(stdout);
    return {total, elapsed};
}
