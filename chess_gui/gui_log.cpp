/*
 * Writes each log line to the error stream, flushed at once, and also passes it to an optional
 * test sink. Both functions take one mutex, so a line, its newline and the sink call never
 * interleave with another line or with a sink swap.
 */
#include "chess_gui/gui_log.h"

#include <cstdio>
#include <mutex>

namespace gui_log {
namespace {
// Function-local statics are built on first use, so logging works even before other globals are
// initialised.
std::mutex& log_mutex() {
    static std::mutex m;
    return m;
}
std::function<void(const QString&)>& sink() {
    static std::function<void(const QString&)> s;
    return s;
}
}  // namespace

void line(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::lock_guard<std::mutex> lock(log_mutex());
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    if (sink()) sink()(text);
}

void set_test_sink(std::function<void(const QString&)> s) {
    std::lock_guard<std::mutex> lock(log_mutex());
    sink() = std::move(s);
}

}  // namespace gui_log
