/*
 * Runs a UCI chess engine as a child process and turns its text output into signals. start
 * launches the process and sends "uci". The process's output signals feed _read_available, which
 * cuts the buffered bytes into lines for _parse_line; that emits the bestmove, info, readyok and
 * uciok signals and records the engine's name, option names and defaults. Commands go out through
 * send, which drops them once the process is gone. quit and the process's finished signal both
 * lead to _on_finished, which flushes the last output, logs one exit reason and emits
 * exited_signal only for an exit nobody asked for.
 */
#include "chess_gui/uci_engine.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <csignal>

#include "chess_gui/gui_log.h"
#include "chess_gui/paths.h"

namespace uci {

// Every character is checked here before toLongLong is called, so only an optional sign followed
// by ASCII digits gets through; a lone "+" or "-" is refused by the size test. Example: "-42"
// gives -42, while "4x" and "" give nothing.
std::optional<qint64> safe_int(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    int i = 0;
    if (text[0] == '+' || text[0] == '-') i = 1;
    if (i == text.size()) return std::nullopt;
    for (int k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok) return std::nullopt;  // beyond 64 bits
    return value;
}

// Walks the words from left to right. A known numeric key consumes itself and its value, and a
// value that is not an integer is skipped. "score" consumes its unit and value. "string" and "pv"
// take every remaining word and end the walk, and any other word is skipped alone. Example: "info
// depth 12 score cp 35 pv e2e4 e7e5" gives depth 12, score_cp 35 and pv [e2e4, e7e5].
EngineInfo parse_info(const QString& line) {
    EngineInfo info;
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    int i = 1;  // the first word is "info"
    while (i < words.size()) {
        const QString& w = words[i];
        if ((w == "depth" || w == "seldepth" || w == "multipv" || w == "nodes" || w == "nps" ||
             w == "time") &&
            i + 1 < words.size()) {
            const auto value = safe_int(words[i + 1]);
            if (value) {
                if (w == "depth") info.depth = value;
                else if (w == "seldepth") info.seldepth = value;
                else if (w == "multipv") info.multipv = *value;
                else if (w == "nodes") info.nodes = value;
                else if (w == "nps") info.nps = value;
                else info.time = value;
            }
            // The key and its value are stepped over even when the value failed to parse, so a bad
            // value is never read as a key.
            i += 2;
        } else if (w == "score") {
            ++i;
            if (i < words.size() && (words[i] == "cp" || words[i] == "mate") && i + 1 < words.size()) {
                const auto value = safe_int(words[i + 1]);
                if (value) {
                    if (words[i] == "cp") info.score_cp = value;
                    else info.score_mate = value;
                }
                i += 2;
            } else if (i < words.size()) {
                // An unknown score unit is stepped over on its own, and whatever follows it is
                // read as a key.
                ++i;
            }
        } else if (w == "string") {
            // Everything after "string" is free text that may hold words looking like keys, so the
            // walk stops here.
            info.string = words.mid(i + 1).join(' ');
            break;
        } else if (w == "pv") {
            // The moves run to the end of the line, so nothing after "pv" is read as a key.
            info.pv = words.mid(i + 1);
            break;
        } else {
            ++i;
        }
    }
    return info;
}

// The name is every word between "name" and the next "type", so a name with spaces stays whole.
// The default is every word after "default" up to "min", "max" or "var". Example: "option name
// Skill Level type spin default 20 min 0 max 20" gives the name "Skill Level" and the default
// "20". Runs of spaces inside either one collapse to one space, because empty words are dropped.
OptionLine parse_option(const QString& line) {
    OptionLine result;
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    const int name_at = words.indexOf("name");
    if (name_at < 0) return result;
    QStringList name_words;
    for (int i = name_at + 1; i < words.size() && words[i] != "type"; ++i) name_words << words[i];
    result.name = name_words.join(' ');
    const int default_at = words.indexOf("default");
    if (default_at >= 0) {
        QStringList value_words;
        for (int i = default_at + 1; i < words.size(); ++i) {
            if (words[i] == "min" || words[i] == "max" || words[i] == "var") break;
            value_words << words[i];
        }
        result.default_value = value_words.join(' ');
    }
    return result;
}

}  // namespace uci

namespace {
// The reason logged when the process ends after running was cleared, either by quit or by a failed
// write.
const char* const kClientStoppedReason = "running flag cleared by the client";
}

UCIEngine::UCIEngine(QObject* parent) : QObject(parent) {
    register_game_record_types();
}

// Destruction always goes through quit, so the child is asked to quit, or is killed, rather than
// left running.
UCIEngine::~UCIEngine() { quit(); }

// On a failed start this returns false and emits error_signal; proc stays unset, so is_alive and
// send keep refusing.
bool UCIEngine::start(const QString& path) {
    // A write to an engine that has died must fail with an error, not end the GUI.
    std::signal(SIGPIPE, SIG_IGN);
    // The engine runs in the folder that holds its executable; the inner QFileInfo makes a
    // relative path absolute first. Example: "engines/sf" started from /home/u runs in
    // /home/u/engines.
    const QString folder = QFileInfo(QFileInfo(path).absoluteFilePath()).absolutePath();
    gui_log::line(QStringLiteral("[UCI] Starting engine: %1 (cwd=%2)").arg(path, folder));

    auto* process = new QProcess(this);
    process->setProgram(path);
    process->setArguments({});
    process->setWorkingDirectory(folder);
    process->setProcessEnvironment(paths::engine_environment());
    // Separate channels keep the error stream out of the UCI lines; _drain_stderr reads it on its
    // own.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(QIODevice::ReadWrite);
    if (!process->waitForStarted()) {
        const QString error = process->errorString();
        delete process;
        emit error_signal(QStringLiteral("Failed to start engine: %1").arg(error));
        return false;
    }
    // proc is set only after a successful start, and the handlers are connected after that.
    proc = process;
    connect(proc, &QProcess::readyReadStandardOutput, this, &UCIEngine::_read_available);
    connect(proc, &QProcess::readyReadStandardError, this, &UCIEngine::_drain_stderr);
    connect(proc, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &UCIEngine::_on_finished);
    connect(proc, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A read error is kept for the exit reason that _on_finished picks.
        if (error == QProcess::ReadError && proc) _read_error = proc->errorString();
        // The pipe is written when the event loop (or send's wait) gets to it, so a
        // broken pipe shows up here rather than in write()'s result.
        if (error == QProcess::WriteError) running = false;
    });
    // running must be set before "uci" is sent, because a failed first write clears it and setting
    // it afterwards would hide that failure.
    running = true;
    send(QStringLiteral("uci"));
    return true;
}

bool UCIEngine::has_option(const QString& option_name) const {
    // Option names are stored lower-cased, so this lookup ignores case.
    return supported_options.contains(option_name.toLower());
}

std::optional<QString> UCIEngine::get_option_default(const QString& option_name) const {
    // Only options whose line carried a non-empty default have an entry here.
    const auto it = option_defaults.constFind(option_name.toLower());
    if (it == option_defaults.constEnd()) return std::nullopt;
    return *it;
}

void UCIEngine::send(const QString& command) {
    // Before start or after the process ends, commands are dropped without notice.
    if (!is_alive()) return;
    const QByteArray bytes = command.toUtf8() + '\n';
    // A short write only marks the engine as not running; the process is left to end on its own or
    // through quit.
    if (proc->write(bytes) != bytes.size()) {
        running = false;
        return;
    }
    // Hand the line to the pipe now rather than at the next event-loop pass.
    proc->waitForBytesWritten(200);
}

// Sends two lines, "position " plus `position` (for example "startpos moves e2e4") and then "go "
// plus `limits`.
void UCIEngine::go(const QString& position, const QString& limits) {
    send(QStringLiteral("position ") + position);
    send(QStringLiteral("go ") + limits);
}

void UCIEngine::stop() { send(QStringLiteral("stop")); }

bool UCIEngine::is_alive() const { return proc && proc->state() != QProcess::NotRunning; }

void UCIEngine::quit() {
    running = false;
    // Both flags are set first, so that _on_finished, whether reached through the finished signal
    // during the wait or directly below, logs the client-stopped reason and emits no
    // exited_signal. A second call returns at the null check.
    _quit_requested = true;
    if (!proc) return;
    if (proc->state() != QProcess::NotRunning) {
        send(QStringLiteral("quit"));
        // The GUI thread blocks for up to three seconds for the engine to obey "quit", and then up
        // to one more second after kill.
        if (!proc->waitForFinished(3000)) {
            proc->kill();
            proc->waitForFinished(1000);
        }
    }
    // Logs the exit here when the finished signal has not already done so.
    if (!_exit_logged) _on_finished();
    // Disconnecting first keeps any late signal from the process from reaching this object once
    // proc is cleared.
    proc->disconnect(this);
    proc->closeWriteChannel();
    proc->close();
    proc->deleteLater();
    proc = nullptr;
}

// Bytes pile up in _partial across calls and only whole lines leave it, so a line split over two
// reads is parsed once, complete.
void UCIEngine::_read_available() {
    if (!proc) return;
    _partial += proc->readAllStandardOutput();
    for (;;) {
        int end = -1;
        for (int i = 0; i < _partial.size(); ++i) {
            // Either end character ends a line. With "\r\n", the "\n" then makes an empty line,
            // which is dropped below.
            if (_partial[i] == '\n' || _partial[i] == '\r') {
                end = i;
                break;
            }
        }
        if (end < 0) break;
        const QString line = QString::fromUtf8(_partial.constData(), end).trimmed();
        _partial.remove(0, end + 1);
        if (!line.isEmpty()) _parse_line(line);
    }
}

void UCIEngine::_drain_stderr() {
    if (!proc) return;
    // Read everything so a chatty engine never blocks on a full pipe; keep only the head.
    const QByteArray bytes = proc->readAllStandardError();
    // At most 300 characters are kept in all; later bytes are still read but thrown away.
    if (_stderr_head.size() < 300)
        _stderr_head += QString::fromUtf8(bytes).left(300 - _stderr_head.size());
}

void UCIEngine::_on_finished() {
    // _exit_logged makes this run at most once, whether it is reached from the finished signal or
    // from quit.
    if (_exit_logged || !proc) return;
    // Output still buffered in the process is parsed first, so a final bestmove is not lost.
    _read_available();
    if (!_partial.isEmpty()) {  // a last line without a line end
        const QString line = QString::fromUtf8(_partial).trimmed();
        _partial.clear();
        if (!line.isEmpty()) _parse_line(line);
    }
    _drain_stderr();
    QString reason;
    // The first match gives the reason: a client stop, then an exit with its code or a crash, then
    // a read error, and otherwise the end of output.
    if (!running) reason = QString::fromLatin1(kClientStoppedReason);
    else if (proc->state() == QProcess::NotRunning)
        reason = proc->exitStatus() == QProcess::CrashExit
                     ? QStringLiteral("process exited rc=crashed")
                     : QStringLiteral("process exited rc=%1").arg(proc->exitCode());
    else if (!_read_error.isEmpty()) reason = QStringLiteral("read exception: ") + _read_error;
    else reason = QStringLiteral("EOF (empty readline)");
    _log_exit(reason);
    running = false;
    // Only endings nobody asked for are signalled.
    if (!_quit_requested && proc->state() == QProcess::NotRunning)
        emit exited_signal(proc->exitStatus() == QProcess::CrashExit
                               ? QStringLiteral("crashed")
                               : QStringLiteral("exit code %1").arg(proc->exitCode()));
}

void UCIEngine::_log_exit(const QString& reason) {
    _exit_logged = true;
    gui_log::line(QStringLiteral("[UCI %1] READER EXIT: %2").arg(name, reason));
    QString rc = QStringLiteral("None");
    // rc stays "None" while the process is still running, for example after kill has not yet taken
    // effect.
    if (proc->state() == QProcess::NotRunning)
        rc = proc->exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                       : QString::number(proc->exitCode());
    gui_log::line(QStringLiteral("[UCI %1] EXITED rc=%2 stderr=%3").arg(name, rc, _stderr_head.left(300)));
}

void UCIEngine::_parse_line(const QString& line) {
    gui_log::line(QStringLiteral("[UCI %1] %2").arg(name, line));
    if (line.startsWith(QLatin1String("bestmove"))) {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        // A "bestmove" line with no move word gives an empty move.
        _pending_bestmove = words.size() > 1 ? words[1] : QString();
        emit bestmove_signal(_pending_bestmove);
    } else if (line.startsWith(QLatin1String("info"))) {
        emit info_signal(uci::parse_info(line));
    } else if (line == QLatin1String("readyok")) {
        _got_readyok = true;
        emit ready_signal();
    } else if (line == QLatin1String("uciok")) {
        _got_uciok = true;
        emit uciok_signal();
    } else if (line.startsWith(QLatin1String("id name"))) {
        // Drops the eight characters of "id name ", so the rest of the line is the name.
        name = line.mid(8);
    } else if (line.startsWith(QLatin1String("option"))) {
        _parse_option(line);
    }
}

void UCIEngine::_parse_option(const QString& line) {
    const uci::OptionLine option = uci::parse_option(line);
    // Option lines without a name are ignored.
    if (option.name.isEmpty()) return;
    const QString key = option.name.toLower();
    supported_options.insert(key);
    // An option with an empty default counts as supported, but get_option_default gives nothing
    // for it.
    if (!option.default_value.isEmpty()) option_defaults.insert(key, option.default_value);
}
