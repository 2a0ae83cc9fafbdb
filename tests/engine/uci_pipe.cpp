/*
 * Runs a child process with one pipe on its standard input and another on its standard output, and
 * gives a test line-based writes and timed line reads over them. Output bytes are gathered in
 * pending_, so read_line hands out one line per call however the bytes arrived, and read_until and
 * read_all are loops over it. wait_exit reaps the child and sets pid_ to -1, which every later
 * wait and the destructor check. run_engine chains the steps in the order a one-shot run needs:
 * start, send all lines, close input, read to end of output, destroy. The file also holds helpers
 * for temporary folders and whole-file reads.
 */
#include "uci_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

// Uses the steady clock, so a change of the wall clock cannot shorten or stretch a time-out.
long long elapsed_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

UciPipe::UciPipe(const std::vector<std::string>& args, const std::string& cwd, const std::string& program,
                 const std::vector<std::string>& environment) {
    // With SIGPIPE ignored, writing to an engine that has closed its input fails with an error
    // that send can see, rather than ending the test process.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    // O_CLOEXEC keeps the four original descriptors from leaking into the engine; the copies dup2
    // makes on 0 and 1 do not carry the flag, so they survive execv.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        // Exit codes 126 (folder not entered) and 127 (program not started) come back through
        // wait_exit, so a test expecting 0 fails on them.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        // putenv keeps the given pointer rather than a copy; the strings outlive it because this
        // branch ends in execv or _exit.
        for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // _exit skips atexit handlers and does not flush the stdio buffers copied from the parent.
        _exit(127);
    }
    // The parent must drop the child's ends: while it still held out[1], reads would never see end
    // of output after the engine ends.
    close(in[0]);
    close(out[1]);
    to_engine_ = in[1];
    from_engine_ = out[0];
}

UciPipe::~UciPipe() {
    close_input();
    close_output();
    // Both ends are closed first so the engine sees end of input and can end on its own within the
    // five seconds.
    if (pid_ > 0 && wait_exit(5000) == -1) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void UciPipe::send(const std::string& line) {
    // The line end is added here; a string holding '\n' therefore sends several commands in one
    // write.
    const std::string data = line + "\n";
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(to_engine_, data.data() + done, data.size() - done);
        // On a failed or empty write the rest of the line is dropped without notice, which tests
        // of a closed input rely on.
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

long UciPipe::cpu_ms() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the program's name, which is in parentheses and may hold blanks:
    // the state first, user time the 12th and system time the 13th (in clock ticks).
    const auto name_end = text.rfind(')');
    // When the process is gone or already reaped the file reads empty, and no ')' means -1.
    if (name_end == std::string::npos) return -1;
    std::istringstream fields(text.substr(name_end + 1));
    std::string field;
    long user = -1, system = -1;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i == 12) user = std::stol(field);
        if (i == 13) system = std::stol(field);
    }
    if (user < 0 || system < 0) return -1;
    // Clock ticks to milliseconds: 150 user plus 100 system ticks at 100 ticks per second give 250
    // * 1000 / 100 = 2500.
    return (user + system) * 1000 / sysconf(_SC_CLK_TCK);
}

void UciPipe::close_input() {
    if (to_engine_ >= 0) close(to_engine_);
    // Setting -1 lets repeated calls and the destructor run without closing a descriptor twice.
    to_engine_ = -1;
}

void UciPipe::close_output() {
    if (from_engine_ >= 0) close(from_engine_);
    from_engine_ = -1;
}

bool UciPipe::read_line(std::string& line, int timeout_ms) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // A line already in pending_ is returned without touching the pipe, so lines that came in
        // one read are handed out over several calls.
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        // The time-out covers the whole call, not each read: two waits of 3 s under a 5000 ms
        // limit leave 0 for a third.
        const long long left = timeout_ms - elapsed_since(start);
        if (from_engine_ < 0 || left <= 0) return false;
        pollfd p{from_engine_, POLLIN, 0};
        // A poll that times out or is interrupted loops back, where the remaining time is worked
        // out again and reaching zero ends the call.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(from_engine_, buf, sizeof buf);
        // At end of output a last line without a line end is still returned once; the next call
        // then finds pending_ empty and returns false.
        if (n <= 0) {
            if (pending_.empty()) return false;
            line.swap(pending_);
            pending_.clear();
            return true;
        }
        pending_.append(buf, static_cast<std::size_t>(n));
    }
}

std::vector<std::string> UciPipe::read_until(const std::string& prefix, int timeout_ms) {
    std::vector<std::string> lines;
    std::string line;
    // Each read_line gets the full timeout_ms, so the whole call can take longer. Without a
    // matching line it returns what it read, so callers check back(); an empty prefix matches the
    // first line.
    while (read_line(line, timeout_ms)) {
        lines.push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0) break;
    }
    return lines;
}

std::vector<std::string> UciPipe::read_all(int timeout_ms) {
    std::vector<std::string> lines;
    std::string line;
    const auto start = std::chrono::steady_clock::now();
    // The overall deadline is split over the calls; once it has passed each call still gets 1 ms,
    // so buffered lines are still returned but a silent engine ends the loop.
    while (read_line(line, static_cast<int>(std::max<long long>(1, timeout_ms - elapsed_since(start)))))
        lines.push_back(line);
    return lines;
}

int UciPipe::wait_exit(int timeout_ms) {
    if (pid_ <= 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        // WNOHANG with a 5 ms sleep gives a bounded wait; an engine ended by a signal is reaped
        // too but gives -1.
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (elapsed_since(start) > timeout_ms) return -1;
        usleep(5000);
    }
}

std::vector<std::string> run_engine(const std::vector<std::string>& lines, const std::string& cwd) {
    const std::string folder = cwd.empty() ? make_temp_dir() : cwd;
    std::vector<std::string> replies;
    {
        // The inner block destroys the engine, which waits for it or kills it, before its folder
        // is removed below.
        UciPipe engine({}, folder);
        for (const std::string& line : lines) engine.send(line);
        // Closing input before reading lets the engine reach end of input and close its output,
        // which ends read_all long before its time-out.
        engine.close_input();
        replies = engine.read_all();
    }
    if (cwd.empty()) std::filesystem::remove_all(folder);
    return replies;
}

std::string make_temp_dir() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp replaces the six X characters in place, which the writable data() of the string
    // allows; an empty TMPDIR counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/marovant_test_XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form of remove_all keeps the destructor from throwing when removal fails or
    // the folder is already gone.
    std::filesystem::remove_all(path, ec);
}

std::string read_file(const std::string& path) {
    // A missing file leaves the stream failed, and the result is an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
