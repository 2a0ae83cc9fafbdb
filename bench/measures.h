#pragma once
// Measures with targets for the GUI benchmarks: each run of a step is timed as
// the benchmark's iteration, the slowest run of each measure is kept, and at
// the end every measure is printed beside its target.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace bench_measures {

// Times `step`, reports it as the iteration's time and keeps the slowest run.
void timed(benchmark::State& state, const std::string& name, double target_ms, const std::function<void()>& step);
// "measure  ms  target  ok|MISSED" for each measure, in name order.
void print_summary();

}  // namespace bench_measures
