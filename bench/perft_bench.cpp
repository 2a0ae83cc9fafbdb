// Move-generator speed: leaf nodes per second of perft on fixed positions.
#include <benchmark/benchmark.h>

#include "attacks.h"
#include "common/standard_positions.h"
#include "perft.h"
#include "position.h"

namespace {

void build_tables() {
    // The static initialiser runs its lambda only once, however many benchmarks call this.
    static const bool built = [] {
        init_attacks();
        init_zobrist();
        return true;
    }();
    (void)built;
}

void perft_position(benchmark::State& state, const char* fen) {
    build_tables();
    // Shared by every call, and parse_fen sets it again from the new FEN each time.
    static Position pos;
    parse_fen(pos, fen);
    const int depth = static_cast<int>(state.range(0));
    std::uint64_t nodes = 0;
    for (auto _ : state) nodes += perft(pos, depth);
    // kIsRate divides the summed leaf nodes by the elapsed time, giving nodes per second.
    state.counters["nps"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}

void BM_PerftStartpos(benchmark::State& state) { perft_position(state, START_FEN); }
void BM_PerftKiwipete(benchmark::State& state) { perft_position(state, test_positions::KIWIPETE); }

void BM_MagicSearch(benchmark::State& state) {
    // Each iteration reruns init_attacks.
    for (auto _ : state) init_attacks();
}

}  // namespace

// The Arg becomes the perft depth through state.range(0).
BENCHMARK(BM_PerftStartpos)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerftKiwipete)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagicSearch)->Unit(benchmark::kMillisecond);
