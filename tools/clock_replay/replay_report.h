// What one answer of the engine measured, and the summary clock_replay prints.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct AnswerTiming {
    std::int64_t hard_ms = 0;
    double host_ms = 0;  // "go" written to "bestmove" read, as the host sees it
    // Waits to run in that span: the engine's main thread's, and the host's own.
    double host_engine_delay_ms = 0, host_own_delay_ms = 0;
    bool probed = false; // the probe's figures below are present
    // Engine side, in microseconds (see search_probe.cpp).
    std::int64_t wall_us = 0, cpu_us = 0, run_delay_us = 0, max_gap_us = 0, max_gap_cpu_us = 0;
    std::int64_t stdout_us = 0, stdout_max_us = 0, log_us = 0, log_max_us = 0, other_log_us = 0,
                 other_log_max_us = 0;
    long voluntary_switches = 0, involuntary_switches = 0, major_faults = 0;
};

// Reads the probe's line ("info string probe ...") into `a`; false when it is not one.
bool parse_probe_line(const std::string& line, AnswerTiming& a);

// Prints the figures as measured and again less the engine's own wait to run.
void print_report(const std::vector<AnswerTiming>& answers, const std::string& heading);
