// Start-up services of the GUI program: the log file that mirrors the error
// stream, and the search for the engine executable.
#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <thread>
#include <vector>

namespace gui_startup {

// Copies everything written to one file descriptor (the process's error
// stream) to several sinks. The captured descriptor is replaced by a pipe whose
// reader thread writes each chunk to every sink in order; a sink that fails
// (a closed console, a full disk) is skipped and the others still get the
// text. Writes of up to PIPE_BUF bytes reach the pipe whole, so lines written
// by different threads never interleave.
class FdTee {
public:
    // Takes over `captured_fd`; `sinks` are descriptors the tee writes to and
    // closes when it stops. Returns nullptr when the pipe cannot be set up.
    static std::unique_ptr<FdTee> install(int captured_fd, std::vector<int> sinks);
    ~FdTee();  // restores the captured descriptor and drains what is pending
    FdTee(const FdTee&) = delete;
    FdTee& operator=(const FdTee&) = delete;

private:
    FdTee(int captured_fd, int saved_fd, int read_fd, std::vector<int> sinks);
    void pump();
    int captured_fd_;
    int saved_fd_;   // the captured descriptor as it was before the tee
    int read_fd_;
    std::vector<int> sinks_;
    std::thread reader_;
};

// Opens marovant_gui.log in the user data directory for appending, writes the
// session header and mirrors the error stream into it. Never fails outward: on
// a failure it reports "[LOG] Failed to set up file logging: ..." on the
// original error stream and the program runs on without a log.
void _setup_logging();
// The same, with the folder given (the tests use it).
void setup_logging_in(const QString& folder);
// Stops mirroring, restoring the error stream (used at exit and by tests).
void stop_logging();

// Folders searched for the engine, in order: `_internal` (installed program
// only), the application directory, bin/Release and bin/Debug below it.
QStringList engine_search_folders(const QString& base, bool installed);
// The first executable regular file named `marovant` in any search folder,
// then `chess_engine`; empty when none exists.
QString find_engine_in(const QString& base, bool installed);
QString find_engine();

}  // namespace gui_startup
