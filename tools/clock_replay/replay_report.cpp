/*
 * Turns the engine's probe lines and the host's own timings into a printed summary.
 * parse_probe_line fills the engine-side fields of an AnswerTiming and marks it probed.
 * print_report then prints three things: lateness against each answer's hard limit, spreads of
 * per-answer figures, and the five latest answers in detail. Engine-side figures come only from
 * probed answers, through collect, while the hard limits and the host-side rows use every answer.
 */
#include "replay_report.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>

namespace {

// The value at quantile q (0..1) of the values, nearest rank.
double quantile(std::vector<double> values, double q) {
    // An empty set yields 0 rather than failing, so a table with no probed answers prints zeros.
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Rounds q·(n-1) to the nearest index: with 1000 values, q = 0.999 gives 998.501, so index
    // 998. q = 1 picks the largest value and q = 0 the smallest.
    const std::size_t at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    // Clamped so that a q above 1 still picks the largest value.
    return values[std::min(at, values.size() - 1)];
}

// Applies value to probed answers only, so the size of the result counts the answers whose probe
// line was parsed.
std::vector<double> collect(const std::vector<AnswerTiming>& answers,
                            const std::function<double(const AnswerTiming&)>& value) {
    std::vector<double> out;
    for (const AnswerTiming& a : answers)
        if (a.probed) out.push_back(value(a));
    return out;
}

// Microseconds to milliseconds, kept fractional.
double ms(std::int64_t us) { return static_cast<double>(us) / 1000.0; }

// One row of lateness: time past the hard limit, in ms.
void print_late_row(const char* name, const std::vector<double>& late) {
    // Counts answers more than limit ms past the hard limit; an answer exactly 50 ms late is not
    // counted under >+50ms.
    const auto over = [&](double limit) { return std::count_if(late.begin(), late.end(), [&](double v) { return v > limit; }); };
    std::printf("  %-54s %6zu %7ld %7ld %9.1f %9.1f %9.1f\n", name, late.size(), over(50), over(200),
                quantile(late, 0.5), quantile(late, 0.999), late.empty() ? 0.0 : *std::max_element(late.begin(), late.end()));
}

void print_spread_row(const char* name, const std::vector<double>& values) {
    std::printf("  %-54s %9.2f %9.2f %9.2f %9.2f\n", name, quantile(values, 0.5), quantile(values, 0.99),
                quantile(values, 0.999), values.empty() ? 0.0 : *std::max_element(values.begin(), values.end()));
}

}  // namespace

bool parse_probe_line(const std::string& line, AnswerTiming& a) {
    std::istringstream in(line);
    std::string info, string, probe;
    // The first three words must be exactly info, string and probe; anything else leaves a
    // untouched.
    if (!(in >> info >> string >> probe) || info != "info" || string != "string" || probe != "probe") return false;
    // The fourteen numbers are read in the order end_search in the probe prints them. A short or
    // malformed line makes probed false, though fields read before the failure keep their new
    // values.
    a.probed = static_cast<bool>(in >> a.wall_us >> a.cpu_us >> a.run_delay_us >> a.max_gap_us >> a.max_gap_cpu_us >> a.stdout_us >>
                                 a.stdout_max_us >> a.log_us >> a.log_max_us >> a.other_log_us >> a.other_log_max_us >>
                                 a.voluntary_switches >> a.involuntary_switches >> a.major_faults);
    return a.probed;
}

void print_report(const std::vector<AnswerTiming>& answers, const std::string& heading) {
    std::vector<double> hard;
    // Hard limits come from every answer, probed or not, so the range and median printed below
    // cover all of them.
    for (const AnswerTiming& a : answers) hard.push_back(static_cast<double>(a.hard_ms));
    std::printf("%s\n", heading.c_str());
    // The constant lambda only makes collect count the probed answers.
    std::printf("  %zu answers, %zu with the engine's own figures; hard limits %.0f..%.0f ms, median %.0f\n",
                answers.size(), collect(answers, [](const AnswerTiming&) { return 0.0; }).size(),
                quantile(hard, 0), quantile(hard, 1), quantile(hard, 0.5));

    std::printf("\n  time past the hard limit, ms                           answers  >+50ms >+200ms    median     p99.9     worst\n");
    // Engine lateness is wall_us in ms minus hard_ms: a 1350 ms wall against a 1200 ms limit is
    // 150 ms late, counted under >+50ms but not >+200ms.
    print_late_row("engine: go read to bestmove written", collect(answers, [](const AnswerTiming& a) {
                       return ms(a.wall_us) - static_cast<double>(a.hard_ms);
                   }));
    // Subtracts the wait to run before converting, so time spent runnable but not running is not
    // charged to the engine.
    print_late_row("  the same less its own wait to run", collect(answers, [](const AnswerTiming& a) {
                       return ms(a.wall_us - a.run_delay_us) - static_cast<double>(a.hard_ms);
                   }));
    std::vector<double> host;
    // Host rows use every answer, since host_ms is measured by the host and not by the probe.
    for (const AnswerTiming& a : answers) host.push_back(a.host_ms - static_cast<double>(a.hard_ms));
    print_late_row("host: go written to bestmove read", host);
    std::vector<double> host_less_engine, host_less_both;
    for (const AnswerTiming& a : answers) {
        // Takes the engine's wait to run off the host's span first; the next row reuses this value
        // and also takes off the host's own wait.
        host_less_engine.push_back(a.host_ms - a.host_engine_delay_ms - static_cast<double>(a.hard_ms));
        host_less_both.push_back(host_less_engine.back() - a.host_own_delay_ms);
    }
    print_late_row("  the same less the engine's wait to run", host_less_engine);
    print_late_row("  the same less the engine's and the host's", host_less_both);

    std::printf("\n  per answer, ms                                            median       p99     p99.9     worst\n");
    print_spread_row("largest gap between two clock checks", collect(answers, [](const AnswerTiming& a) { return ms(a.max_gap_us); }));
    print_spread_row("  most processor time between two clock checks",
                     collect(answers, [](const AnswerTiming& a) { return ms(a.max_gap_cpu_us); }));
    print_spread_row("stdout writes and flushes, longest", collect(answers, [](const AnswerTiming& a) { return ms(a.stdout_max_us); }));
    print_spread_row("stdout writes and flushes, total", collect(answers, [](const AnswerTiming& a) { return ms(a.stdout_us); }));
    print_spread_row("log writes and flushes on the search thread, longest",
                     collect(answers, [](const AnswerTiming& a) { return ms(a.log_max_us); }));
    print_spread_row("log writes and flushes on the search thread, total",
                     collect(answers, [](const AnswerTiming& a) { return ms(a.log_us); }));
    print_spread_row("log writes and flushes on other threads, longest",
                     collect(answers, [](const AnswerTiming& a) { return ms(a.other_log_max_us); }));
    print_spread_row("own wait to run (run_delay)", collect(answers, [](const AnswerTiming& a) { return ms(a.run_delay_us); }));
    print_spread_row("voluntary context switches (waits in the kernel)",
                     collect(answers, [](const AnswerTiming& a) { return static_cast<double>(a.voluntary_switches); }));
    print_spread_row("involuntary context switches (preempted)",
                     collect(answers, [](const AnswerTiming& a) { return static_cast<double>(a.involuntary_switches); }));
    print_spread_row("page faults that read a disk",
                     collect(answers, [](const AnswerTiming& a) { return static_cast<double>(a.major_faults); }));
    // Wall time covered neither by processor time nor by waiting to run. It is clamped at 0 when
    // the separately read counters add up to more than the wall.
    print_spread_row("neither on a CPU nor waiting to run (blocked, steal)", collect(answers, [](const AnswerTiming& a) {
                         return ms(std::max<std::int64_t>(0, a.wall_us - a.cpu_us - a.run_delay_us));
                     }));

    // The latest answers, taken apart.
    std::vector<const AnswerTiming*> late;
    // Only probed answers can be ranked, since lateness here uses the engine's wall_us.
    for (const AnswerTiming& a : answers)
        if (a.probed) late.push_back(&a);
    std::sort(late.begin(), late.end(), [](const AnswerTiming* x, const AnswerTiming* y) {
        // Sorts by descending lateness, with wall_us cut to whole ms by integer division: 1200999
        // us against a 1200 ms limit ranks as 0 ms late.
        return x->wall_us / 1000 - x->hard_ms > y->wall_us / 1000 - y->hard_ms;
    });
    std::printf("\n  latest answers, ms: hard  engine  host  run_delay  blocked  cpu  max_gap  log(search thread)  stdout"
                "  switches (vol/invol)\n");
    // At most five rows, and fewer when fewer answers were probed.
    for (std::size_t i = 0; i < std::min<std::size_t>(5, late.size()); ++i) {
        const AnswerTiming& a = *late[i];
        std::printf("  %24lld %7.1f %5.1f %10.1f %8.1f %5.1f %8.1f %19.1f %7.1f %11ld/%ld\n", static_cast<long long>(a.hard_ms),
                    ms(a.wall_us), a.host_ms, ms(a.run_delay_us),
                    ms(std::max<std::int64_t>(0, a.wall_us - a.cpu_us - a.run_delay_us)), ms(a.cpu_us),
                    ms(a.max_gap_us), ms(a.log_us), ms(a.stdout_us), a.voluntary_switches, a.involuntary_switches);
    }
    // Flushed so that the report appears at once even when stdout is a pipe or a file.
    std::fflush(stdout);
}
