/*
 * Provides test support: a fake UCI engine and a view of the GUI log. FakeEngineDir links the
 * built fake engine into its own temporary folder beside a script file, and reads back what the
 * engine wrote to received.log there. LogCapture routes log lines into a mutex-guarded list that
 * it shares with the sink. wait_until turns the Qt event loop until a condition holds or time runs
 * out.
 */
#include "fake_engine_dir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTextStream>
#include <QThread>

#include "chess_gui/gui_log.h"

FakeEngineDir::FakeEngineDir(const QString& script) {
#ifdef FAKE_ENGINE_BIN
    // Without FAKE_ENGINE_BIN no link is made, so available() reports false and the tests skip.
    QFile::link(QStringLiteral(FAKE_ENGINE_BIN), path());
#endif
    QFile file(dir_.filePath(QStringLiteral("fake_uci.script")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) file.write(script.toUtf8());
}

bool FakeEngineDir::available() const { return QFile::exists(path()); }

QString FakeEngineDir::path() const { return dir_.filePath(QStringLiteral("fake_engine")); }

QStringList FakeEngineDir::received() const {
    QFile file(dir_.filePath(QStringLiteral("received.log")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

LogCapture::LogCapture() : shared_(std::make_shared<Shared>()) {
    // The sink keeps its own reference to the shared list.
    auto shared = shared_;
    gui_log::set_test_sink([shared](const QString& line) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->lines << line;
    });
}

LogCapture::~LogCapture() { gui_log::set_test_sink({}); }

QStringList LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->lines;
}

QStringList LogCapture::matching(const QString& prefix) const {
    QStringList result;
    for (const QString& line : lines())
        if (line.startsWith(prefix)) result << line;
    return result;
}

bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
    QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        // The condition is checked before the deadline, so one that already holds returns true at
        // once. Each turn handles events for up to 10 ms, then sleeps 2 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}
