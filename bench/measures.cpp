/*
 * Times one benchmark step with a Qt elapsed timer and hands that time to the benchmark as its
 * iteration time, so the registered benchmark needs UseManualTime. Each run also updates one
 * file-level map, keyed by measure name, with the slowest run and its target. print_summary reads
 * that map, so it belongs after every benchmark has run.
 */
#include "bench/measures.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <map>

namespace bench_measures {

namespace {

struct Measure {
    double worst_ms = 0.0;
    double target_ms = 0.0;
};
// Keyed by the name passed to timed, so calls that share a name share one entry.
std::map<std::string, Measure> measures;  // by name, printed in name order

}  // namespace

void timed(benchmark::State& state, const std::string& name, double target_ms, const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // SetIterationTime takes seconds; a 250 ms step is reported as 0.25.
    state.SetIterationTime(ms / 1000.0);
    Measure& m = measures[name];
    m.worst_ms = std::max(m.worst_ms, ms);
    // The target is taken from the latest call for the name.
    m.target_ms = target_ms;
    state.SetLabel("target <= " + std::to_string(static_cast<int>(target_ms)) + " ms");
}

void print_summary() {
    std::printf("\n%-58s %10s %10s\n", "measure (slowest run)", "ms", "target");
    int missed = 0;
    for (const auto& [name, m] : measures) {
        // A worst run equal to the target still counts as ok.
        const bool ok = m.worst_ms <= m.target_ms;
        missed += ok ? 0 : 1;
        std::printf("%-58s %10.1f %10.0f  %s\n", name.c_str(), m.worst_ms, m.target_ms, ok ? "ok" : "MISSED");
    }
    std::printf("%d of %zu measures missed their target\n", missed, measures.size());
}

}  // namespace bench_measures
