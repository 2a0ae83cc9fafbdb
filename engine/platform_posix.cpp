#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform.h"

namespace platform {

std::uint64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

LocalTime local_time() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm parts{};
    localtime_r(&ts.tv_sec, &parts);
    return {parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(ts.tv_nsec / 1000000)};
}

std::string local_date_text() {
    // Formatted by hand so that no locale can change the English names.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t now = time(nullptr);
    tm parts{};
    localtime_r(&now, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", days[parts.tm_wday % 7], months[parts.tm_mon % 12],
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, parts.tm_year + 1900);
    return text;
}

void ignore_broken_pipe() { signal(SIGPIPE, SIG_IGN); }

namespace {
constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;
}  // namespace

void* allocate_table(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    // Room to slide the block onto a huge-page boundary; the ends are given back.
    const std::size_t slack = bytes >= HUGE_PAGE ? HUGE_PAGE : 0;
    void* raw = mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    if (slack == 0) return raw;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + HUGE_PAGE - 1) & ~std::uintptr_t(HUGE_PAGE - 1);
    if (aligned > start) munmap(raw, aligned - start);
    if (aligned - start < slack) munmap(reinterpret_cast<void*>(aligned + bytes), slack - (aligned - start));
    void* block = reinterpret_cast<void*>(aligned);
    madvise(block, bytes, MADV_HUGEPAGE);  // only a hint: without it the pages are small
    return block;
}

void free_table(void* block, std::size_t bytes) {
    if (block) munmap(block, bytes);
}

bool output_closed() {
    // A pipe whose reader has gone reports an error, a socket a hang-up; a
    // file or a terminal reports neither.
    pollfd p{STDOUT_FILENO, 0, 0};
    int ready;
    do ready = poll(&p, 1, 0);
    while (ready < 0 && errno == EINTR);
    return ready > 0 && (p.revents & (POLLERR | POLLHUP)) != 0;
}

}  // namespace platform

bool LineReader::take_line(std::string& line) {
    if (after_cr_ && start_ < buffer_.size()) {
        if (buffer_[start_] == '\n') ++start_;  // the second half of a CR LF
        after_cr_ = false;
    }
    const std::size_t end = buffer_.find_first_of("\r\n", start_);
    if (end == std::string::npos) return false;
    line.assign(buffer_, start_, end - start_);
    start_ = end + 1;
    if (buffer_[end] == '\r') {
        if (start_ == buffer_.size()) after_cr_ = true;
        else if (buffer_[start_] == '\n') ++start_;
    }
    // Keep the buffer small once most of it has been consumed.
    if (start_ > 65536 && start_ * 2 > buffer_.size()) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    return true;
}

bool LineReader::fill(bool wait) {
    if (eof_) return false;
    if (!wait) {
        pollfd p{fd_, POLLIN, 0};
        int ready;
        do ready = poll(&p, 1, 0);
        while (ready < 0 && errno == EINTR);
        if (ready < 0 || (p.revents & POLLNVAL)) {
            eof_ = true;
            return false;
        }
        if (ready == 0) return false;
    }
    char chunk[65536];
    ssize_t got;
    do got = read(fd_, chunk, sizeof chunk);
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
        eof_ = true;
        return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
}

bool LineReader::next_line(std::string& line, bool wait) {
    while (!take_line(line))
        if (!fill(wait)) {
            // At the end of input a last unterminated line is whole.
            if (!eof_ || start_ >= buffer_.size()) return false;
            line.assign(buffer_, start_, std::string::npos);
            start_ = buffer_.size();
            return true;
        }
    return true;
}

LineReader& stdin_reader() {
    static LineReader reader(STDIN_FILENO);
    return reader;
}
