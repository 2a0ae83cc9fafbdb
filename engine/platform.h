// The engine's few operating-system services, kept in one place so that a
// port only replaces platform_<os>.cpp: clocks, local time, and standard input
// read through one buffer of our own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Milliseconds of a steady clock (never goes back), for search times.
std::uint64_t now_ms();

struct LocalTime {
    int hour, minute, second, millisecond;
};
LocalTime local_time();

// Local date and time as "Tue Dec 15 10:24:06 2026" (24 characters, English names).
std::string local_date_text();

// A host that closes its end of the pipe must not kill the engine mid-write.
void ignore_broken_pipe();

// Memory for a large table that starts out zero. A block of 2 MB or more is
// aligned to the huge-page size and asks for huge pages, so that the first
// touch of the table costs one page fault per 2 MB instead of one per 4 KB
// and its probes rarely miss the TLB. The pages are only taken from the
// system as they are first touched. Null when the memory cannot be had.
void* allocate_table(std::size_t bytes);
void free_table(void* block, std::size_t bytes);

// True when nobody can read standard output any more (the host closed its end
// of the pipe or died); never blocks.
bool output_closed();

}  // namespace platform

// Reads lines from a file descriptor through its own buffer. The UCI loop and
// the poll during a search share the one reader of standard input, so a line
// that has already been read from the descriptor is never hidden from the poll.
// A line ends at LF, CR LF or a lone CR; a CR LF split between two reads is
// still one line end.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    // Blocks until a whole line (its line end removed) or the end of input;
    // false at the end. A last line without a line end still counts.
    bool read_line(std::string& line) { return next_line(line, true); }
    // Never blocks: takes a whole line when one has arrived. A partial line
    // stays buffered until its end comes.
    bool try_read_line(std::string& line) { return next_line(line, false); }
    // The input has ended (or failed) and nothing is left in the buffer.
    bool ended() const { return eof_ && start_ >= buffer_.size(); }

private:
    bool next_line(std::string& line, bool wait);
    bool take_line(std::string& line);
    bool fill(bool wait);  // false when nothing was added

    int fd_;
    std::string buffer_;
    std::size_t start_ = 0;  // first unread byte of buffer_
    bool eof_ = false;
    bool after_cr_ = false;  // the last line ended at a CR that was the last byte read
};

LineReader& stdin_reader();
