#pragma once
// Test support: a scripted fake UCI engine in a folder of its own, and a
// capture of the GUI log lines.
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <mutex>

// A temporary folder holding a link to the fake engine and its script; the
// engine logs what it receives into the same folder.
class FakeEngineDir {
public:
    explicit FakeEngineDir(const QString& script);
    bool available() const;  // false when the fake engine was not built
    QString path() const;    // the engine program to start
    QString folder() const { return dir_.path(); }
    // Every line the engine has received so far.
    QStringList received() const;

private:
    QTemporaryDir dir_;
};

// Collects the GUI log lines while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    QStringList matching(const QString& prefix) const;

private:
    struct Shared {
        std::mutex mutex;
        QStringList lines;
    };
    std::shared_ptr<Shared> shared_;
};

// Runs the event loop until the condition holds or the time is up. The default
// leaves room for a loaded two-core machine: a condition that holds ends the wait
// at once, so only a failing test waits that long.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 20000);
