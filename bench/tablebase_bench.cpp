// Tablebase probe speed: WDL probes per second over a fixed set of positions
// from the real 3- and 4-piece tables (files mapped before timing starts).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "attacks.h"
#include "tb_probe.h"
#include "tb_registry.h"

namespace {

// Deterministic legal positions of a few materials, pawns and pawnless.
std::vector<TbPosition> position_set() {
    std::vector<TbPosition> set;
    std::mt19937_64 rng(12345);
    const char* const materials[] = {"KQvKR", "KRvKP", "KPvKP", "KBNvK", "KQPvK", "KRvKB"};
    for (const char* name : materials) {
        int found = 0;
        while (found < 500) {
            TbPosition p;
            std::uint64_t occ = 0;
            int side = 0;
            for (const char* c = name; *c; ++c) {
                if (*c == 'v') { side = 1; continue; }
                int sq;
                do sq = static_cast<int>(rng() % 64);
                while ((occ >> sq & 1) || (*c == 'P' && (sq < 8 || sq >= 56)));
                const std::uint64_t b = std::uint64_t(1) << sq;
                occ |= b;
                (side ? p.black : p.white) |= b;
                (*c == 'K' ? p.kings : *c == 'Q' ? p.queens : *c == 'R' ? p.rooks : *c == 'B' ? p.bishops
                 : *c == 'N' ? p.knights : p.pawns) |= b;
            }
            p.turn = rng() & 1;
            if (!tb_position_valid(p)) continue;
            set.push_back(p);
            ++found;
        }
    }
    return set;
}

// Loads the real tables and the position set; false (the run skipped) without them.
bool load_tables(benchmark::State& state, std::vector<TbPosition>& set) {
    init_attacks();
    syzygy_init(MAROVANT_TEST_DATA "/syzygy");
    if (tb_largest < 4) {
        state.SkipWithError("no Syzygy tables in " MAROVANT_TEST_DATA "/syzygy");
        return false;
    }
    set = position_set();
    return true;
}

void BM_ProbeWdl(benchmark::State& state) {
    std::vector<TbPosition> set;
    if (!load_tables(state, set)) return;
    int success;
    for (const TbPosition& p : set) syzygy_probe_wdl(p, success);  // map the files
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(syzygy_probe_wdl(set[i], success));
        if (++i == set.size()) i = 0;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ProbeWdl);

void BM_ProbeRoot(benchmark::State& state) {
    std::vector<TbPosition> set;
    if (!load_tables(state, set)) return;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(syzygy_probe_root(set[i]));
        if (++i == set.size()) i = 0;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ProbeRoot);

}  // namespace
