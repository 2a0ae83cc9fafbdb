// Loaded into the engine with LD_PRELOAD by clock_replay, so that the engine
// measured is the very program that ships, unchanged. It stands between the
// engine and the C library's input, output and clock calls, and for every
// search (from the read that brings "go" to the write of "bestmove") adds one
// line of figures to the engine's output, right after the "bestmove":
//
//   info string probe wall_us cpu_us run_delay_us max_gap_us max_gap_cpu_us stdout_us stdout_max_us
//         log_us log_max_us other_log_us other_log_max_us
//         voluntary_switches involuntary_switches major_faults
//
// wall: reading "go" to the end of the "bestmove" write; cpu: the searching
// thread's processor time in that span; run_delay: its wait to run (from
// /proc/self/schedstat); max_gap: the largest stretch between two readings of
// the steady clock (the search's clock checks), counted from the "go" and up
// to the "bestmove", and the most processor time the thread spent between
// two of them (the work done without a look at the clock, whatever waits
// stretched it); stdout, log: time in the writes and flushes of standard
// output and of any other stream or file (the UCI log) on the searching
// thread, in total and the longest single call; other_log: the same for log
// writes made on any other thread; the searching thread's context switches
// (a voluntary one is a wait in the kernel: for a disk, a pipe, a lock) and
// page faults that had to read from a disk.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace {

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using ReadFn = ssize_t (*)(int, void*, size_t);
using ClockFn = int (*)(clockid_t, timespec*);
using FlushFn = int (*)(FILE*);
using FwriteFn = size_t (*)(const void*, size_t, size_t, FILE*);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using FputsFn = int (*)(const char*, FILE*);
using PutsFn = int (*)(const char*);
using VfprintfFn = int (*)(FILE*, const char*, va_list);

std::int64_t clock_us(clockid_t id) {
    static const ClockFn clock = real<ClockFn>("clock_gettime");
    timespec ts{};
    clock(id, &ts);
    return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
std::int64_t now_us() { return clock_us(CLOCK_MONOTONIC); }

bool on_main_thread() { return syscall(SYS_gettid) == getpid(); }

// The searching thread's wait to run so far, in microseconds.
std::int64_t run_delay_us() {
    static const ReadFn read_fn = real<ReadFn>("read");
    const int fd = open("/proc/self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128] = {};
    const ssize_t n = read_fn(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0;
    unsigned long long on_cpu = 0, waited = 0;
    if (sscanf(text, "%llu %llu", &on_cpu, &waited) != 2) return 0;
    return static_cast<std::int64_t>(waited / 1000);
}

void keep_max(std::atomic<std::int64_t>& slot, std::int64_t value) {
    std::int64_t seen = slot.load(std::memory_order_relaxed);
    while (value > seen && !slot.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

struct Span {
    std::atomic<std::int64_t> total{0};
    std::atomic<std::int64_t> longest{0};
    void add(std::int64_t us) {
        total.fetch_add(us, std::memory_order_relaxed);
        keep_max(longest, us);
    }
    void clear() {
        total = 0;
        longest = 0;
    }
};

// The search being measured; only the main thread starts and ends it.
struct Search {
    bool running = false;
    std::int64_t go_us = 0, cpu0_us = 0, delay0_us = 0;
    std::int64_t last_clock_us = 0, max_gap_us = 0;
    std::int64_t last_cpu_us = 0, max_gap_cpu_us = 0;
    rusage usage0{};
    Span stdout_writes, log_writes, other_log_writes;
} search;

void begin_search() {
    search.running = true;
    search.go_us = now_us();
    search.last_clock_us = search.go_us;
    search.max_gap_us = 0;
    search.max_gap_cpu_us = 0;
    search.cpu0_us = clock_us(CLOCK_THREAD_CPUTIME_ID);
    search.last_cpu_us = search.cpu0_us;
    search.delay0_us = run_delay_us();
    getrusage(RUSAGE_THREAD, &search.usage0);
    search.stdout_writes.clear();
    search.log_writes.clear();
    search.other_log_writes.clear();
}

void note_clock_reading(std::int64_t at) {
    if (at - search.last_clock_us > search.max_gap_us) search.max_gap_us = at - search.last_clock_us;
    search.last_clock_us = at;
    const std::int64_t cpu = clock_us(CLOCK_THREAD_CPUTIME_ID);
    if (cpu - search.last_cpu_us > search.max_gap_cpu_us) search.max_gap_cpu_us = cpu - search.last_cpu_us;
    search.last_cpu_us = cpu;
}

void end_search(std::int64_t at) {
    note_clock_reading(at);
    search.running = false;
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    char line[256];
    const int n = snprintf(
        line, sizeof line, "info string probe %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %ld %ld %ld\n",
        static_cast<long long>(at - search.go_us),
        static_cast<long long>(clock_us(CLOCK_THREAD_CPUTIME_ID) - search.cpu0_us),
        static_cast<long long>(run_delay_us() - search.delay0_us), static_cast<long long>(search.max_gap_us),
        static_cast<long long>(search.max_gap_cpu_us),
        static_cast<long long>(search.stdout_writes.total.load()),
        static_cast<long long>(search.stdout_writes.longest.load()),
        static_cast<long long>(search.log_writes.total.load()),
        static_cast<long long>(search.log_writes.longest.load()),
        static_cast<long long>(search.other_log_writes.total.load()),
        static_cast<long long>(search.other_log_writes.longest.load()), usage.ru_nvcsw - search.usage0.ru_nvcsw,
        usage.ru_nivcsw - search.usage0.ru_nivcsw, usage.ru_majflt - search.usage0.ru_majflt);
    // Straight to the descriptor: the bestmove line before it is written whole.
    if (n > 0 && write(STDOUT_FILENO, line, static_cast<size_t>(n)) < 0) {
    }
}

bool starts_go_line(const char* data, std::size_t size) {
    for (std::size_t i = 0; i + 1 < size; ++i)
        if ((i == 0 || data[i - 1] == '\n' || data[i - 1] == '\r') && data[i] == 'g' && data[i + 1] == 'o')
            return true;
    return false;
}

enum class Output { Stdout, Stderr, File };

Output output_of(FILE* stream) {
    return stream == stdout ? Output::Stdout : stream == stderr ? Output::Stderr : Output::File;
}

// Times one output call and files it under its output and thread. The
// "bestmove" write ends the search it answers.
template <typename Call>
auto timed_output(Output output, const char* text, Call call) {
    const std::int64_t start = now_us();
    auto result = call();
    const std::int64_t end = now_us();
    if (on_main_thread()) {
        if (!search.running) return result;
        if (output == Output::Stdout) {
            search.stdout_writes.add(end - start);
            if (text && strncmp(text, "bestmove", 8) == 0) end_search(end);
        } else {
            search.log_writes.add(end - start);
        }
    } else if (output == Output::File) {
        search.other_log_writes.add(end - start);
    }
    return result;
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buf, size_t count) {
    static const ReadFn read_fn = real<ReadFn>("read");
    const ssize_t got = read_fn(fd, buf, count);
    if (fd == 0 && got > 0 && !search.running && on_main_thread() &&
        starts_go_line(static_cast<const char*>(buf), static_cast<std::size_t>(got)))
        begin_search();
    return got;
}

int clock_gettime(clockid_t id, timespec* ts) {
    static const ClockFn clock = real<ClockFn>("clock_gettime");
    const int result = clock(id, ts);
    if (id == CLOCK_MONOTONIC && search.running && on_main_thread())
        note_clock_reading(std::int64_t(ts->tv_sec) * 1000000 + ts->tv_nsec / 1000);
    return result;
}

int fflush(FILE* stream) {
    static const FlushFn flush = real<FlushFn>("fflush");
    return timed_output(output_of(stream), nullptr, [&] { return flush(stream); });
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
    static const FwriteFn fwrite_fn = real<FwriteFn>("fwrite");
    return timed_output(output_of(stream), static_cast<const char*>(data),
                        [&] { return fwrite_fn(data, size, count, stream); });
}

// The UCI log writes straight to its descriptor, past the streams. The C
// library's own writes for the streams do not come through here.
ssize_t write(int fd, const void* data, size_t count) {
    static const WriteFn write_fn = real<WriteFn>("write");
    if (fd <= STDERR_FILENO) return write_fn(fd, data, count);
    return timed_output(Output::File, nullptr, [&] { return write_fn(fd, data, count); });
}

int fputs(const char* text, FILE* stream) {
    static const FputsFn fputs_fn = real<FputsFn>("fputs");
    return timed_output(output_of(stream), text, [&] { return fputs_fn(text, stream); });
}

int puts(const char* text) {
    static const PutsFn puts_fn = real<PutsFn>("puts");
    return timed_output(Output::Stdout, text, [&] { return puts_fn(text); });
}

int vfprintf(FILE* stream, const char* format, va_list args) {
    static const VfprintfFn vfprintf_fn = real<VfprintfFn>("vfprintf");
    static const FputsFn fputs_fn = real<FputsFn>("fputs");
    if (stream != stdout)
        return timed_output(output_of(stream), format, [&] { return vfprintf_fn(stream, format, args); });
    // Formatted first, so that a "bestmove" printed through a format is seen.
    char text[4096];
    const int n = vsnprintf(text, sizeof text, format, args);
    if (n < 0) return n;
    return timed_output(Output::Stdout, text, [&] { return fputs_fn(text, stdout) < 0 ? -1 : n; });
}

int printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vfprintf(stdout, format, args);
    va_end(args);
    return result;
}

int fprintf(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vfprintf(stream, format, args);
    va_end(args);
    return result;
}

}  // extern "C"
