#include "uci_log.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform.h"
#include "platform_files.h"

namespace {

// Writing to the log file can wait: a disk busy with another program's dirty
// pages holds a write back for as long as a second. The engine's thread only
// appends each stamped line to memory; a thread of the log's own writes the
// lines to the file in their order, so the search never waits for the disk
// and its clock checks keep their pace. Closing the log (or the end of
// the process) writes every line still waiting first.
//
// Engines that run in one folder share the file, as in a match of the engine
// against itself. Each write therefore holds whole lines only, on a file
// opened for appending: the system puts every write at the end in one piece,
// so another engine's lines fall between lines, never inside one.
class LogWriter {
public:
    ~LogWriter() { finish(); }

    bool is_open() const { return fd_ >= 0; }

    void start(int fd) {
        fd_ = fd;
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
        if (fd_ < 0) return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        wake_.notify_one();
        thread_.join();
        platform::close_file(fd_);
        fd_ = -1;
    }

private:
    static constexpr std::size_t RESERVED_BYTES = 64 * 1024;
    // A batch larger than this goes out in several writes, cut at line ends,
    // so that no write is ever so large that the system takes only part of it.
    static constexpr std::size_t MAX_WRITE_BYTES = 1024 * 1024;

    void write_lines() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !pending_.empty() || closing_; });
            if (pending_.empty()) return;
            writing_.swap(pending_);
            lock.unlock();
            write_batch(writing_);
            writing_.clear();
            lock.lock();
        }
    }

    void write_batch(std::string_view lines) const {
        while (!lines.empty()) {
            const std::size_t size = whole_lines_within(lines, MAX_WRITE_BYTES);
            if (!platform::write_all(fd_, lines.data(), size)) return;
            lines.remove_prefix(size);
        }
    }

    // The length of the longest run of whole lines at the start of `lines` that
    // fits in `limit`; a single line longer than that goes whole all the same.
    static std::size_t whole_lines_within(std::string_view lines, std::size_t limit) {
        if (lines.size() <= limit) return lines.size();
        std::size_t end = lines.rfind('\n', limit - 1);
        if (end == std::string_view::npos) end = lines.find('\n', limit);
        return end == std::string_view::npos ? lines.size() : end + 1;
    }

    int fd_ = -1;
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

std::string log_path(const char* folder) {
    if (!folder || !*folder) return UCI_LOG_FILE;
    std::string path(folder);
    if (path.back() != '/') path += '/';
    return path + UCI_LOG_FILE;
}

void log_open() {
    if (open_tried) return;
    open_tried = true;
    const int fd = platform::open_append_file(log_path(std::getenv(UCI_LOG_DIR_VARIABLE)).c_str());
    if (fd < 0) return;
    writer.start(fd);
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
