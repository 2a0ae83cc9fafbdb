// Speed of the static evaluation and of the start-up tables it needs.
#include <benchmark/benchmark.h>

#include <vector>

#include "attacks.h"
#include "common/standard_positions.h"
#include "eval.h"
#include "kpk.h"
#include "position.h"
#include "pst.h"
#include "startup.h"

namespace {

// Six standard positions, then a king-and-pawn ending and a rook ending.
const char* const POSITIONS[] = {
    test_positions::START,
    test_positions::KIWIPETE,
    test_positions::POSITION_3,
    test_positions::POSITION_4,
    test_positions::POSITION_5,
    test_positions::POSITION_6,
    "8/8/4k3/8/2KP4/8/8/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/r4PPP/1R4K1 w - - 0 1",
};

void BM_Evaluate(benchmark::State& state) {
    // Called once, before parse_fen and evaluate, and outside the timed loop.
    init_engine_tables();
    std::vector<Position> positions(std::size(POSITIONS));
    for (size_t i = 0; i < positions.size(); ++i) parse_fen(positions[i], POSITIONS[i]);
    // The scores are summed into sink, and DoNotOptimize keeps the evaluate calls from being
    // dropped.
    int sink = 0;
    for (auto _ : state) {
        for (const Position& pos : positions) sink += evaluate(pos);
        benchmark::DoNotOptimize(sink);
    }
    // Eight positions are evaluated per iteration, so 100 iterations count as 800 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(positions.size()));
}
BENCHMARK(BM_Evaluate);

void BM_KpkInit(benchmark::State& state) {
    // Each iteration builds the table again from scratch.
    for (auto _ : state) kpk_init();
}
BENCHMARK(BM_KpkInit)->Unit(benchmark::kMillisecond);

void BM_AttackTablesInit(benchmark::State& state) {
    for (auto _ : state) init_attacks();
}
BENCHMARK(BM_AttackTablesInit)->Unit(benchmark::kMillisecond);

}  // namespace
