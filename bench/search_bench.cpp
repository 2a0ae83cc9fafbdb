// Speed of the search (nodes per second over the benchmark positions), and a
// check that the search allocates nothing. Logging its lines allocates
// nothing either, once the UCI log is open (opening it, on the first line,
// does); run from a folder where the log cannot be created (for example
// /proc) and the count is that of the search alone.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <unistd.h>

#include "bench.h"
#include "movepick.h"
#include "position.h"
#include "search.h"
#include "startup.h"
#include "tt.h"

namespace {
std::atomic<long> allocations{0};
}

// Counts every allocation of the program, so a benchmark can show that the
// search itself makes none. (The compiler cannot see that new and delete are
// replaced together here.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void setup_tables() {
    static const bool done = [] {
        init_engine_tables();
        tt_resize(64);
        return true;
    }();
    (void)done;
}

// The searches print their "info" lines; a benchmark's report stays readable
// with them sent elsewhere.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }

private:
    int saved_;
};

// The benchmark's searches alone (64 MB table): forgetting what earlier
// searches learned, and paying for the table's fresh pages, happen outside
// the timed part. Rates are per CPU second, so
// a loaded machine disturbs them less than the wall clock.
void BM_SearchBench(benchmark::State& state) {
    setup_tables();
    const int depth = static_cast<int>(state.range(0));
    std::uint64_t nodes = 0;
    long allocated = 0;
    for (auto _ : state) {
        QuietStdout quiet;
        for (int i = 0; i < BENCH_POSITIONS; ++i) {
            state.PauseTiming();
            bench_forget();  // also takes the table's pages in, outside the timing
            state.ResumeTiming();
            const long before = allocations.load();
            nodes += bench_search(i, depth);
            allocated += allocations.load() - before;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(nodes));
    state.counters["nodes_per_second"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
    state.counters["allocations_per_run"] = static_cast<double>(allocated) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SearchBench)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
