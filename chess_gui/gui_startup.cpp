/*
 * Sets up the GUI's file log and finds the engine executable. setup_logging_in first fills any
 * closed standard descriptor with /dev/null and keeps a copy of the console error stream. It then
 * opens the log for appending, writes a session header and installs an FdTee. The tee swaps
 * descriptor 2 for a pipe, and its reader thread copies each chunk to the console copy and to the
 * log. One global tee, guarded by a mutex, is replaced by each set-up and dropped by stop_logging;
 * dropping it restores the original descriptor. The engine search tries one name in all folders
 * before it tries the next name.
 */
#include "chess_gui/gui_startup.h"

#include "chess_gui/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace gui_startup {

namespace {

// write may accept fewer bytes than asked, so this loops until every byte is out. An interrupted
// call is retried; an error or a zero-byte write ends the loop with false.
bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool write_text(int fd, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return write_all(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
}

// A program started without a console may have its standard descriptors
// closed. The log opened next would then take descriptor 2 and the tee would
// write into its own pipe; /dev/null in their place keeps every descriptor
// what it claims to be.
void fill_closed_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // Only a descriptor that F_GETFD reports as not open (EBADF) is filled; an open one, or
        // one whose state can't be read, is left alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // The lower descriptors were filled first, so open normally returns fd itself and the
        // descriptor is kept as is. Only a different number is moved onto fd, and the extra copy
        // is closed.
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

// The single active tee, reset under g_tee_mutex both by each set-up and by stop_logging.
std::mutex g_tee_mutex;
std::unique_ptr<FdTee> g_tee;

}  // namespace

std::unique_ptr<FdTee> FdTee::install(int captured_fd, std::vector<int> sinks) {
    // saved keeps what captured_fd pointed to before the tee, so the destructor can put it back.
    int saved = ::dup(captured_fd);
    if (saved < 0)
        return nullptr;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ::close(saved);
        return nullptr;
    }
    // From here on, everything written to captured_fd goes into the pipe.
    if (::dup2(fds[1], captured_fd) < 0) {
        ::close(saved);
        ::close(fds[0]);
        ::close(fds[1]);
        return nullptr;
    }
    ::close(fds[1]);
    return std::unique_ptr<FdTee>(new FdTee(captured_fd, saved, fds[0], std::move(sinks)));
}

FdTee::FdTee(int captured_fd, int saved_fd, int read_fd, std::vector<int> sinks)
    : captured_fd_(captured_fd), saved_fd_(saved_fd), read_fd_(read_fd), sinks_(std::move(sinks)) {
    // The thread starts in the body, after every field is set, because pump reads read_fd_ and
    // sinks_.
    reader_ = std::thread([this] { pump(); });
}

FdTee::~FdTee() {
    // Buffered stdio error output is pushed into the pipe while the pipe is still attached, so it
    // reaches the sinks.
    std::fflush(stderr);
    // Putting the old descriptor back closes the pipe's last write end, so the
    // reader sees end of input once it has passed on everything pending.
    ::dup2(saved_fd_, captured_fd_);
    ::close(saved_fd_);
    if (reader_.joinable())
        reader_.join();
    ::close(read_fd_);
    for (int fd : sinks_)
        ::close(fd);
}

// Reads at most 4096 bytes at a time and writes each chunk to every sink in list order. A read of
// 0 bytes (every write end closed) or an error other than EINTR ends the thread.
void FdTee::pump() {
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(read_fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (int fd : sinks_)
            write_all(fd, buffer, static_cast<size_t>(n));  // a failing sink is skipped
    }
}

void setup_logging_in(const QString& folder) {
    std::lock_guard<std::mutex> lock(g_tee_mutex);
    g_tee.reset();  // a second set-up replaces the first mirror
    fill_closed_standard_descriptors();
    // A copy of the console error stream taken before the tee exists. It becomes the tee's first
    // sink, and every failure below is reported on it.
    const int console = ::dup(STDERR_FILENO);
    // On failure the message goes to the console copy, which is then closed, because no tee will
    // own it.
    auto fail = [&](const QString& why) {
        if (console >= 0) {
            write_text(console, "[LOG] Failed to set up file logging: " + why + "\n");
            ::close(console);
        }
    };
    if (!QDir().mkpath(folder))
        return fail("cannot create " + folder);
    const QString path = QDir(folder).absoluteFilePath("marovant_gui.log");
    const QByteArray native = QFile::encodeName(path);
    // O_APPEND keeps earlier sessions in the file; the 0644 mode applies only when the file is
    // created.
    const int log = ::open(native.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0)
        return fail(path + ": " + QString::fromLocal8Bit(std::strerror(errno)));
    const QString header = "\n=== Session start " +
                           QDateTime::currentDateTime().toString(Qt::ISODate) + " ===\n";
    // The header is written straight to the log before the tee exists, so it precedes every
    // mirrored line of the session.
    if (!write_text(log, header)) {
        ::close(log);
        return fail(path + ": " + QString::fromLocal8Bit(std::strerror(errno)));
    }
    // On success the tee owns both console and log and closes them when it is destroyed. On
    // failure the log is closed here and the console copy is closed by fail.
    g_tee = FdTee::install(STDERR_FILENO, {console, log});
    if (!g_tee) {
        ::close(log);
        return fail("cannot redirect the error stream");
    }
    // Printed through the newly installed tee, so this line lands both on the console and in the
    // log.
    std::fprintf(stderr, "[LOG] GUI log file: %s\n", native.constData());
    std::fflush(stderr);
}

void _setup_logging() { setup_logging_in(paths::data_dir()); }

void stop_logging() {
    std::lock_guard<std::mutex> lock(g_tee_mutex);
    g_tee.reset();
}

QStringList engine_search_folders(const QString& base, bool installed) {
    QDir dir(base);
    QStringList folders;
    if (installed)
        folders << dir.filePath("_internal");
    // Only the base folder is made absolute; the other entries are joined to base and are absolute
    // only when base is.
    folders << dir.absolutePath() << dir.filePath("bin/Release") << dir.filePath("bin/Debug");
    return folders;
}

QString find_engine_in(const QString& base, bool installed) {
    const QStringList folders = engine_search_folders(base, installed);
    // Names form the outer loop, so a marovant in bin/Debug wins over a chess_engine in the base
    // folder.
    for (const char* name : {"marovant", "chess_engine"}) {
        for (const QString& folder : folders) {
            const QFileInfo candidate(QDir(folder).filePath(name));
            if (candidate.isFile() && candidate.isExecutable())
                return candidate.absoluteFilePath();
        }
    }
    return {};
}

QString find_engine() {
    return find_engine_in(paths::app_dir(), paths::is_frozen());
}

}  // namespace gui_startup
