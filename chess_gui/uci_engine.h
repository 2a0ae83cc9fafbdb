#pragma once
// One UCI engine process and the text dialogue with it. The process is read on
// the GUI thread as it signals (QProcess), so every signal below is emitted on
// the GUI thread; the controller connects them queued, so a slot never runs
// inside this object's own read handler.
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "chess_gui/game_records.h"

class QProcess;

namespace uci {
// A signed decimal integer (optional sign, ASCII digits, fits 64 bits), else none.
std::optional<qint64> safe_int(const QString& text);
// The record of one "info" line; never fails on malformed input.
EngineInfo parse_info(const QString& line);
// An "option" line: the option name (empty when it has none) and its default
// (empty when it has none).
struct OptionLine {
    QString name;
    QString default_value;
};
OptionLine parse_option(const QString& line);
}  // namespace uci

class UCIEngine : public QObject {
    Q_OBJECT
public:
    explicit UCIEngine(QObject* parent = nullptr);
    ~UCIEngine() override;

    bool start(const QString& path);
    bool has_option(const QString& option_name) const;
    std::optional<QString> get_option_default(const QString& option_name) const;
    void send(const QString& command);
    void go(const QString& position, const QString& limits);
    void stop();
    void quit();
    bool is_alive() const;

    // The first characters of the engine's error stream, kept for the exit line.
    QString stderr_head() const { return _stderr_head; }

    // Read by the controller; the flags and the pending move are also cleared by it.
    QProcess* proc = nullptr;
    bool running = false;
    QString name = QStringLiteral("Unknown");
    QSet<QString> supported_options;
    QMap<QString, QString> option_defaults;
    bool _got_uciok = false;
    bool _got_readyok = false;
    QString _pending_bestmove;

signals:
    void bestmove_signal(const QString& move);
    void info_signal(const EngineInfo& info);
    void uciok_signal();
    void ready_signal();
    void error_signal(const QString& text);
    // The process ended without being asked to quit; `exit` is "exit code N"
    // or "crashed".
    void exited_signal(const QString& exit);

private:
    void _read_available();
    void _drain_stderr();
    void _on_finished();
    void _log_exit(const QString& reason);
    void _parse_line(const QString& line);
    void _parse_option(const QString& line);

    QByteArray _partial;
    QString _stderr_head;
    QString _read_error;
    bool _exit_logged = false;
    bool _quit_requested = false;
};
