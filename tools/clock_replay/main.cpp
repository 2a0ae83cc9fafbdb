// clock_replay: how late the engine answers short searches, and why.
//
// Replays game positions with the short clocks that end a fast game (hard
// limits of 50 to 300 ms) from fresh engines, optionally under a load it
// makes itself, and prints how far past the hard limit each answer came, as
// measured and less the engine's own wait to run, with what the probe
// library saw inside the engine: the gaps between its clock checks, the time
// in its writes and flushes, its wait to run.
//
//   clock_replay [--load none|cpu|disk] [--answers N] [--per-engine N]
//                [--engine PATH] [--probe PATH] [--pgn PATH] [--dir DIR]
//                [--seed N] [--warmup SECONDS] [--csv FILE]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "background_load.h"
#include "replay_positions.h"
#include "replay_report.h"
#include "uci_pipe.h"

namespace {

const char* const OWN_SCHEDSTAT = "/proc/self/schedstat";

double steady_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The wait to run so far, in ms, of the thread whose schedstat file this is
// (/proc/PID/schedstat is the process's main thread); 0 when it cannot be read.
double run_delay_ms(const std::string& schedstat) {
    std::ifstream file(schedstat);
    unsigned long long on_cpu = 0, waited = 0;
    if (!(file >> on_cpu >> waited)) return 0;
    return static_cast<double>(waited) / 1e6;
}

// Reads up to a line that starts with `prefix`; false on time-out or end.
bool wait_for(UciPipe& engine, const std::string& prefix, int timeout_ms) {
    const std::vector<std::string> lines = engine.read_until(prefix, timeout_ms);
    return !lines.empty() && lines.back().compare(0, prefix.size(), prefix) == 0;
}

// A run that is interrupted still reports what it measured, and removes the
// load's files.
volatile std::sig_atomic_t interrupted = 0;
void note_interrupt(int) { interrupted = 1; }

struct Options {
    LoadKind load = LoadKind::None;
    std::size_t answers = 2000;
    std::size_t per_engine = 20;
    std::string engine = MAROVANT_ENGINE_BIN;
    std::string probe = CLOCK_REPLAY_PROBE;
    std::string pgn = MAROVANT_CORPUS;
    std::string dir = "clock_replay_run";
    unsigned seed = 1;
    int warmup_s = -1;  // by the load: long enough for the disk's dirty pages to pile up
    std::string csv;
};

int usage() {
    std::fprintf(stderr,
                 "usage: clock_replay [--load none|cpu|disk] [--answers N] [--per-engine N] [--engine PATH]\n"
                 "                    [--probe PATH] [--pgn PATH] [--dir DIR] [--seed N] [--warmup SECONDS] [--csv FILE]\n");
    return 2;
}

bool parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (arg == "--load") {
            if (!parse_load(value, o.load)) return false;
        } else if (arg == "--answers") o.answers = std::strtoul(value.c_str(), nullptr, 10);
        else if (arg == "--per-engine") o.per_engine = std::strtoul(value.c_str(), nullptr, 10);
        else if (arg == "--engine") o.engine = value;
        else if (arg == "--probe") o.probe = value;
        else if (arg == "--pgn") o.pgn = value;
        else if (arg == "--dir") o.dir = value;
        else if (arg == "--seed") o.seed = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        else if (arg == "--warmup") o.warmup_s = std::atoi(value.c_str());
        else if (arg == "--csv") o.csv = value;
        else return false;
    }
    return o.answers > 0 && o.per_engine > 0;
}

// One engine from its start, with the probe preloaded: a few positions, each
// after "ucinewgame", as a host replays them. False when the engine stopped
// answering.
bool run_engine(const Options& o, const std::vector<ReplayPosition>& positions, std::size_t first,
                std::size_t count, std::vector<AnswerTiming>& out) {
    std::vector<std::string> environment;
    if (!o.probe.empty()) environment.push_back("LD_PRELOAD=" + o.probe);
    UciPipe engine({}, o.dir, o.engine, environment);
    const std::string engine_schedstat = "/proc/" + std::to_string(engine.pid()) + "/schedstat";
    engine.send("uci");
    if (!wait_for(engine, "uciok", 10000)) return false;
    engine.send("setoption name Hash value 16");
    for (std::size_t i = first; i < first + count && !interrupted; ++i) {
        const ReplayPosition& p = positions[i];
        engine.send("ucinewgame");
        engine.send("position startpos moves " + p.moves);
        engine.send("isready");
        if (!wait_for(engine, "readyok", 10000)) return false;
        AnswerTiming a;
        a.hard_ms = p.hard_ms;
        const double engine_delay = run_delay_ms(engine_schedstat), own_delay = run_delay_ms(OWN_SCHEDSTAT);
        const double start = steady_ms();
        engine.send(go_command(p));
        if (!wait_for(engine, "bestmove", 20000)) return false;
        a.host_ms = steady_ms() - start;
        a.host_engine_delay_ms = run_delay_ms(engine_schedstat) - engine_delay;
        a.host_own_delay_ms = run_delay_ms(OWN_SCHEDSTAT) - own_delay;
        std::string probe;
        if (!o.probe.empty() && engine.read_line(probe, 5000)) parse_probe_line(probe, a);
        out.push_back(a);
    }
    engine.send("quit");
    return engine.wait_exit() == 0;
}

void write_csv(const std::string& path, const std::vector<AnswerTiming>& answers) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return;
    std::fprintf(f, "hard_ms,host_ms,wall_us,cpu_us,run_delay_us,max_gap_us,max_gap_cpu_us,stdout_us,stdout_max_us,log_us,"
                    "log_max_us,other_log_us,other_log_max_us,voluntary_switches,involuntary_switches,major_faults,"
                    "host_engine_delay_ms,host_own_delay_ms\n");
    for (const AnswerTiming& a : answers)
        std::fprintf(f, "%lld,%.3f,%lld,%lld,%lld,%lld,%lld,%lld,%lld,%lld,%lld,%lld,%lld,%ld,%ld,%ld,%.3f,%.3f\n",
                     static_cast<long long>(a.hard_ms), a.host_ms, static_cast<long long>(a.wall_us),
                     static_cast<long long>(a.cpu_us), static_cast<long long>(a.run_delay_us),
                     static_cast<long long>(a.max_gap_us), static_cast<long long>(a.max_gap_cpu_us),
                     static_cast<long long>(a.stdout_us),
                     static_cast<long long>(a.stdout_max_us), static_cast<long long>(a.log_us),
                     static_cast<long long>(a.log_max_us), static_cast<long long>(a.other_log_us),
                     static_cast<long long>(a.other_log_max_us), a.voluntary_switches, a.involuntary_switches,
                     a.major_faults, a.host_engine_delay_ms, a.host_own_delay_ms);
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse_options(argc, argv, o)) return usage();
    mkdir(o.dir.c_str(), 0755);
    if (access(o.dir.c_str(), W_OK) != 0) {
        std::fprintf(stderr, "clock_replay: cannot write in %s\n", o.dir.c_str());
        return 1;
    }
    std::string error;
    const std::vector<ReplayPosition> positions = replay_positions(o.pgn, o.answers, o.seed, 50, 300, error);
    if (positions.size() < o.answers) {
        std::fprintf(stderr, "clock_replay: %zu positions from %s %s\n", positions.size(), o.pgn.c_str(),
                     error.c_str());
        return 1;
    }

    const std::string load_before = load_average();
    std::vector<AnswerTiming> answers;
    {
        BackgroundLoad load(o.load, o.dir);
        const int warmup = o.warmup_s >= 0 ? o.warmup_s : o.load == LoadKind::Disk ? 10 : o.load == LoadKind::Cpu ? 2 : 0;
        std::this_thread::sleep_for(std::chrono::seconds(warmup));
        std::signal(SIGINT, note_interrupt);
        std::signal(SIGTERM, note_interrupt);
        for (std::size_t first = 0; first < o.answers && !interrupted; first += o.per_engine) {
            const std::size_t count = std::min(o.per_engine, o.answers - first);
            if (!run_engine(o, positions, first, count, answers)) {
                std::fprintf(stderr, "clock_replay: the engine stopped answering after %zu answers\n", answers.size());
                return 1;
            }
            if (answers.size() % 200 < o.per_engine) std::fprintf(stderr, "%zu answers\n", answers.size());
        }
    }
    if (!o.csv.empty()) write_csv(o.csv, answers);
    print_report(answers, std::string("clock_replay: load ") + load_name(o.load) + ", load average " + load_before +
                              " before, " + load_average() + " after; engine " + o.engine);
    return 0;
}
