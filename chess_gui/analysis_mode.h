#pragma once
// Analysis mode: an engine process of its own analyses the shown position
// without a game or a clock, several lines at once, and is sent every new
// position the controller shows. Its best moves are ignored; its info lines
// are relayed as they come.
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "chess_gui/game_records.h"
#include "chesslib/board.h"

class UCIEngine;

class AnalysisMode : public QObject {
    Q_OBJECT
public:
    // `shown` is the controller's board: what the engine is sent is a copy of it.
    explicit AnalysisMode(const chess::Board& shown);
    ~AnalysisMode() override;

    // Starts the engine at `engine_path`; false, with analysis left off, when it cannot start.
    bool start(const QString& engine_path, const QString& style);
    // Ends analysis mode and quits its engine; safe at any time.
    void stop();
    // Lines asked for, held in 1..10; a change is sent at once to a running engine.
    void set_multipv(int n);
    // "stop", "position ..." and "go infinite" for the shown position; nothing
    // before the engine's start-up is over (its end sends the position then).
    void send_position();

    bool analysing() const { return analysing_; }
    UCIEngine* engine() const { return engine_; }
    int multipv() const { return multipv_; }
    // The copy of the board the current lines belong to; none before the first send.
    const std::optional<chess::Board>& analysis_board() const { return analysis_board_; }

    // Test hook: one start-up poll, as a tick of the 100 ms poll timer takes it.
    void test_poll_startup() { _poll_analysis_startup(); }
    // Test hook: how many polls the start-up may take before it times out. A test
    // whose real engine starts on a loaded machine gives it longer than a user's five
    // seconds, so that it waits for the engine rather than for the time-out.
    void test_set_startup_poll_limit(int polls) { startup_poll_limit_ = polls; }

signals:
    void engine_info(const EngineInfo& info);
    void status_message(const QString& text);
    // The engine could not start, timed out in its start-up or ended unasked:
    // analysis mode is off again.
    void failed(const QString& text);

private:
    void _poll_analysis_startup();
    void _fail(const QString& text);

    const chess::Board& shown_;
    bool analysing_ = false;
    UCIEngine* engine_ = nullptr;
    quint64 engine_serial_ = 0;  // lines of an engine that was replaced are dropped
    int multipv_ = 3;
    std::optional<chess::Board> analysis_board_;
    QString style_ = QStringLiteral("PeSTO");
    int polls_ = 0;
    int startup_poll_limit_ = 50;  // about five seconds of 100 ms polls
    QTimer poll_timer_;
    bool options_sent_ = false;
};
