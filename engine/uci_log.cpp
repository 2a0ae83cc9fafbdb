#include "uci_log.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform.h"

namespace {

// Writing to the log file can wait: a disk busy with another program's dirty
// pages holds a write back for as long as a second. The engine's thread only
// appends each stamped line to memory; a thread of the log's own writes the
// lines in their order and flushes them, so the search never waits for the
// disk and its clock checks keep their pace. Closing the log (or the end of
// the process) writes every line still waiting first.
class LogWriter {
public:
    ~LogWriter() { finish(); }

    bool is_open() const { return file_ != nullptr; }

    void start(std::FILE* file) {
        file_ = file;
        // Room for many lines, so that appending one allocates nothing
        // unless the disk has fallen far behind.
        pending_.reserve(RESERVED_BYTES);
        writing_.reserve(RESERVED_BYTES);
        thread_ = std::thread([this] { write_lines(); });
    }

    // Appends a line made of `pieces`, to be written as one; the line end is added.
    template <typename... Pieces>
    void add(const Pieces&... pieces) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            (pending_.append(pieces), ...);
            pending_.push_back('\n');
        }
        wake_.notify_one();
    }

    // Waits until every line added has been written, then closes the file.
    void finish() {
        if (!file_) return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        wake_.notify_one();
        thread_.join();
        std::fclose(file_);
        file_ = nullptr;
    }

private:
    static constexpr std::size_t RESERVED_BYTES = 64 * 1024;

    void write_lines() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !pending_.empty() || closing_; });
            if (pending_.empty()) return;
            writing_.swap(pending_);
            lock.unlock();
            std::fwrite(writing_.data(), 1, writing_.size(), file_);
            std::fflush(file_);
            writing_.clear();
            lock.lock();
        }
    }

    std::FILE* file_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string pending_;  // lines added and not yet taken by the writer, in order
    std::string writing_;  // the lines the writer has taken
    bool closing_ = false;
};

LogWriter writer;
bool open_tried = false;

void write_stamped(const char* tag, std::string_view text) {
    log_open();
    if (!writer.is_open()) return;
    // Stamped now, when the line is made, however late it reaches the file.
    const platform::LocalTime t = platform::local_time();
    char stamp[32];
    const int n = std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d ", t.hour, t.minute, t.second,
                                t.millisecond);
    writer.add(std::string_view(stamp, n > 0 ? static_cast<std::size_t>(n) : 0), std::string_view(tag),
               std::string_view(" "), text);
}

}  // namespace

void log_open() {
    if (open_tried) return;
    open_tried = true;
    std::FILE* file = std::fopen(UCI_LOG_FILE, "ab");
    if (!file) return;
    writer.start(file);
    writer.add(std::string_view("\n=== Session start "), std::string_view(platform::local_date_text()));
}

void log_input_line(const char* tag, std::string_view text) { write_stamped(tag, text); }

void log_output_line(const char* text) {
    if (!text) return;
    std::string_view line(text);
    if (line.size() > 1023) line = line.substr(0, 1023);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    write_stamped(">>>", line);
}

void log_close() {
    log_open();
    if (!writer.is_open()) return;
    writer.add(std::string_view("=== Session end ===\n"));
    writer.finish();
}
