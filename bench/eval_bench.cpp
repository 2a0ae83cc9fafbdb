// Speed of the static evaluation and of the start-up tables it needs.
#include <benchmark/benchmark.h>

#include <vector>

#include "attacks.h"
#include "eval.h"
#include "kpk.h"
#include "position.h"
#include "pst.h"
#include "startup.h"

namespace {

const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/8/4k3/8/2KP4/8/8/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/r4PPP/1R4K1 w - - 0 1",
};

void BM_Evaluate(benchmark::State& state) {
    init_engine_tables();
    std::vector<Position> positions(std::size(POSITIONS));
    for (size_t i = 0; i < positions.size(); ++i) parse_fen(positions[i], POSITIONS[i]);
    int sink = 0;
    for (auto _ : state) {
        for (const Position& pos : positions) sink += evaluate(pos);
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(positions.size()));
}
BENCHMARK(BM_Evaluate);

void BM_KpkInit(benchmark::State& state) {
    for (auto _ : state) kpk_init();
}
BENCHMARK(BM_KpkInit)->Unit(benchmark::kMillisecond);

void BM_AttackTablesInit(benchmark::State& state) {
    for (auto _ : state) init_attacks();
}
BENCHMARK(BM_AttackTablesInit)->Unit(benchmark::kMillisecond);

}  // namespace
