// The blocking engine driver. Output is read on the calling thread: every wait
// pumps the process in steps of at most 100 ms into the line buffer, and looks
// at the lines it has before it looks at whether the engine has exited, so an
// engine that answers and ends at once is never taken for one that died.
#include <QDeadlineTimer>
#include <QFileInfo>
#include <algorithm>
#include <csignal>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/engine_adapter.h"
#include "chess_gui/paths.h"

namespace analysis {

namespace {

constexpr int kStepMs = 100;
constexpr int kStderrHeadChars = 300;

int step_before(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, kStepMs));
}

}  // namespace

SyncUCIEngine::SyncUCIEngine(std::string engine_path, EngineTimeouts timeouts)
    : engine_path_(std::move(engine_path)), timeouts_(timeouts) {
    if (!QFileInfo::exists(QString::fromStdString(engine_path_)))
        throw FileNotFoundError("Engine binary not found: " + engine_path_);
}

SyncUCIEngine::~SyncUCIEngine() { quit(); }

bool SyncUCIEngine::is_running() const {
    if (!process_ || process_->state() != QProcess::Running) return false;
    // QProcess learns of an exit only while it waits; a zero wait lets it look now.
    process_->waitForFinished(0);
    return process_->state() == QProcess::Running;
}

void SyncUCIEngine::start(const CancelFlag* cancel) {
    if (process_) throw EngineError("Engine process is already started");
    // A write to an engine that has died must fail with an error, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    const QFileInfo program(QString::fromStdString(engine_path_));
    process_ = std::make_unique<QProcess>();
    process_->setProgram(program.absoluteFilePath());
    process_->setArguments({});
    process_->setWorkingDirectory(program.absolutePath());
    process_->setProcessEnvironment(paths::engine_environment());
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(QIODevice::ReadWrite);
    if (!process_->waitForStarted(static_cast<int>(PROCESS_START_TIMEOUT.count()))) {
        const QString reason = process_->errorString();
        process_.reset();
        throw EngineError("Failed to start engine: " + reason.toStdString());
    }
    send_and_wait(QStringLiteral("uci"), QStringLiteral("uciok"), cancel);
    send_and_wait(QStringLiteral("isready"), QStringLiteral("readyok"), cancel);
}

void SyncUCIEngine::quit() noexcept {
    if (!process_) return;
    try {
        if (process_->state() != QProcess::NotRunning) {
            try {
                send(QStringLiteral("quit"));
            } catch (const std::exception&) {
                // An engine that cannot be told is killed below.
            }
            if (!process_->waitForFinished(static_cast<int>(timeouts_.quit.count()))) {
                process_->kill();
                process_->waitForFinished(1000);
            }
        }
    } catch (...) {
    }
    process_.reset();
}

void SyncUCIEngine::set_option(const std::string& name, const std::string& value) {
    send(QStringLiteral("setoption name %1 value %2").arg(QString::fromStdString(name), QString::fromStdString(value)));
}

void SyncUCIEngine::new_game(const CancelFlag* cancel) {
    send(QStringLiteral("ucinewgame"));
    send_and_wait(QStringLiteral("isready"), QStringLiteral("readyok"), cancel);
}

std::pair<std::vector<MoveAnalysis>, std::string> SyncUCIEngine::analyze_position(const std::string& fen, int depth,
                                                                                  int multipv,
                                                                                  std::optional<int> movetime_ms,
                                                                                  const CancelFlag* cancel) {
    set_option("MultiPV", std::to_string(multipv));
    send(QStringLiteral("position fen ") + QString::fromStdString(fen));
    send_and_wait(QStringLiteral("isready"), QStringLiteral("readyok"), cancel);

    std::size_t cursor = lines_.size();
    send(movetime_ms ? QStringLiteral("go movetime %1").arg(*movetime_ms) : QStringLiteral("go depth %1").arg(depth));
    last_infos_.clear();
    const QDeadlineTimer deadline(timeouts_.bestmove);
    for (;;) {
        // The exit is looked at before the output is taken, so every line written
        // before it is seen first.
        const bool running = is_running();
        pump(0);
        for (; cursor < lines_.size(); ++cursor) {
            const QString& line = lines_[cursor];
            if (line.startsWith(QLatin1String("info "))) {
                last_infos_.push_back(*parse_info_line(line));
            } else if (line.startsWith(QLatin1String("bestmove "))) {
                const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                return {aggregate_multipv(last_infos_), words.value(1).toStdString()};
            }
        }
        if (!running) throw EngineError("Engine process exited during analysis");
        throw_if_cancelled(cancel, true);
        if (deadline.hasExpired()) throw TimeoutError("Timed out waiting for bestmove");
        pump(step_before(deadline));
    }
}

void SyncUCIEngine::send(const QString& command) {
    if (!is_running()) throw EngineError("Engine process is not running");
    const QByteArray bytes = command.toUtf8() + '\n';
    // QProcess writes to the pipe only when waited on; a broken pipe then comes
    // back as its write error.
    if (process_->write(bytes) != bytes.size() ||
        !process_->waitForBytesWritten(static_cast<int>(timeouts_.ready.count()))) {
        if (process_->error() != QProcess::WriteError && !is_running())
            throw EngineError("Engine process is not running");
        throw EngineError("Failed to send to engine: " + process_->errorString().toStdString());
    }
}

void SyncUCIEngine::send_and_wait(const QString& command, const QString& expected, const CancelFlag* cancel) {
    std::size_t cursor = lines_.size();
    send(command);
    const QDeadlineTimer deadline(timeouts_.ready);
    for (;;) {
        const bool running = is_running();  // before the output, as above
        pump(0);
        for (; cursor < lines_.size(); ++cursor)
            if (lines_[cursor] == expected) return;
        if (!running) throw EngineError("Engine process exited unexpectedly");
        throw_if_cancelled(cancel, false);
        if (deadline.hasExpired()) throw TimeoutError("Timed out waiting for engine output");
        pump(step_before(deadline));
    }
}

void SyncUCIEngine::throw_if_cancelled(const CancelFlag* cancel, bool searching) {
    if (!cancel || !cancel->load()) return;
    if (searching) {
        try {
            send(QStringLiteral("stop"));
        } catch (const std::exception&) {
            // The engine is quit (or killed) on the way out all the same.
        }
    }
    throw Cancelled("Analysis cancelled");
}

void SyncUCIEngine::pump(int wait_ms) {
    if (!process_) return;
    if (wait_ms > 0 && process_->bytesAvailable() == 0 && process_->state() == QProcess::Running)
        process_->waitForReadyRead(wait_ms);
    partial_ += process_->readAllStandardOutput();
    int start = 0;
    for (int i = 0; i < partial_.size(); ++i) {
        if (partial_[i] != '\n' && partial_[i] != '\r') continue;
        store_line(QString::fromUtf8(partial_.constData() + start, i - start));
        start = i + 1;
    }
    partial_.remove(0, start);
    // Once the process has ended nothing more can come: its last line may lack a line end.
    if (process_->state() == QProcess::NotRunning && !partial_.isEmpty()) {
        store_line(QString::fromUtf8(partial_));
        partial_.clear();
    }
    // The error stream is read as it arrives so the engine never blocks on it.
    const QByteArray errors = process_->readAllStandardError();
    if (stderr_head_.size() < kStderrHeadChars)
        stderr_head_ += QString::fromUtf8(errors).left(kStderrHeadChars - stderr_head_.size());
}

void SyncUCIEngine::store_line(const QString& raw) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) return;
    lines_.push_back(line);
    static const QString id_name = QStringLiteral("id name ");
    static const QString option_name = QStringLiteral("option name ");
    if (line.startsWith(id_name)) {
        engine_id_ = line.mid(id_name.size()).trimmed().toStdString();
    } else if (line.startsWith(option_name)) {
        // The name may hold blanks ("Skill Level"): it runs to the first " type ".
        const int type_at = line.indexOf(QLatin1String(" type "), option_name.size());
        if (type_at >= 0)
            supported_options_.insert(line.mid(option_name.size(), type_at - option_name.size()).toLower().toStdString());
    }
}

}  // namespace analysis
