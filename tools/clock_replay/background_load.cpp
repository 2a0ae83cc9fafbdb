/*
 * Makes the background load for a measurement. For cpu the constructor forks one busy-looping
 * child per core; for disk it forks DISK_WRITERS children, each rewriting its own file in the
 * given folder. Every child asks the kernel for SIGKILL when the parent dies, and the destructor
 * kills and reaps each child before removing the files. parse_load and load_name convert between
 * the kinds and their names, and load_average reads /proc/loadavg.
 */
#include "background_load.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

namespace {

// Several writers, each filling a file, deleting it and starting again: one
// alone is no faster than the disk takes its pages, and the kernel holds a
// writer back only once the dirty pages pile up.
constexpr int DISK_WRITERS = 4;
// 2 GiB per file pass.
constexpr long long DISK_FILE_BYTES = 2LL << 30;
// 1 MiB per write, so a pass takes 2048 writes.
constexpr std::size_t DISK_CHUNK = 1 << 20;

[[noreturn]] void spin() {
    // volatile keeps the compiler from removing the loop.
    volatile unsigned long long x = 0;
    for (;;) x = x + 1;
}

[[noreturn]] void write_forever(const std::string& file) {
    std::vector<char> chunk(DISK_CHUNK, 'x');
    for (;;) {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // _exit, so the child runs none of the parent's exit handlers.
        if (fd < 0) _exit(1);
        for (long long done = 0; done < DISK_FILE_BYTES; done += DISK_CHUNK)
            if (write(fd, chunk.data(), chunk.size()) < 0) break;
        close(fd);
        unlink(file.c_str());
    }
}

template <typename Work>
pid_t start_child(Work work) {
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the measurement
        // work never returns, so the child never runs on into the caller's code. A failed fork
        // returns -1, which the destructor skips.
        work();
    }
    return pid;
}

}  // namespace

bool parse_load(const std::string& text, LoadKind& kind) {
    if (text == "none") kind = LoadKind::None;
    else if (text == "cpu") kind = LoadKind::Cpu;
    else if (text == "disk") kind = LoadKind::Disk;
    else return false;
    return true;
}

const char* load_name(LoadKind kind) {
    return kind == LoadKind::Cpu ? "cpu" : kind == LoadKind::Disk ? "disk" : "none";
}

BackgroundLoad::BackgroundLoad(LoadKind kind, const std::string& folder) {
    if (kind == LoadKind::Cpu) {
        const unsigned cores = std::thread::hardware_concurrency();
        // hardware_concurrency may return 0; one child is started then.
        for (unsigned i = 0; i < (cores ? cores : 1); ++i) children_.push_back(start_child(spin));
    } else if (kind == LoadKind::Disk) {
        for (int i = 0; i < DISK_WRITERS; ++i) {
            files_.push_back(folder + "/clock_replay_load" + std::to_string(i) + ".bin");
            const std::string file = files_.back();
            children_.push_back(start_child([file] { write_forever(file); }));
        }
    }
}

BackgroundLoad::~BackgroundLoad() {
    // All children are killed before any is waited for, so they end together rather than one at a
    // time. The files are unlinked only after the writers are gone, so none can recreate its file.
    for (const pid_t pid : children_)
        if (pid > 0) kill(pid, SIGKILL);
    for (const pid_t pid : children_)
        if (pid > 0) waitpid(pid, nullptr, 0);
    for (const std::string& file : files_) unlink(file.c_str());
}

std::string load_average() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    // The fields are whitespace-separated. An unreadable file leaves all three empty.
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}
