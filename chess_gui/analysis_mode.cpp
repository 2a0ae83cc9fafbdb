/*
 * Runs an analysis engine through a polled start-up and then keeps it searching the shown
 * position. start() creates the engine and arms the 100 ms timer; each tick of
 * _poll_analysis_startup waits for uciok, sends the options once, then waits for readyok before it
 * sends the first position. After that, send_position restarts an infinite search on a fresh copy
 * of the shown board, and set_multipv resends the line count. A serial captured by each signal
 * connection drops queued signals from an engine that was already replaced, and stop() and _fail()
 * hand the engine to engine_clients::retire.
 */
#include "chess_gui/analysis_mode.h"

#include <algorithm>

#include "chess_gui/controller_rules.h"
#include "chess_gui/engine_clients.h"
#include "chess_gui/uci_engine.h"

AnalysisMode::AnalysisMode(const chess::Board& shown) : shown_(shown) {
    poll_timer_.setInterval(100);
    connect(&poll_timer_, &QTimer::timeout, this, &AnalysisMode::_poll_analysis_startup);
}

AnalysisMode::~AnalysisMode() { engine_clients::retire(engine_, this); }

bool AnalysisMode::start(const QString& engine_path, const QString& style) {
    stop();
    engine_ = new UCIEngine(this);
    // The serial is raised before the connections are made, so these lambdas capture this engine's
    // number; queued signals still in flight from an earlier engine compare unequal and are
    // dropped.
    const quint64 serial = ++engine_serial_;
    connect(engine_, &UCIEngine::info_signal, this, [this, serial](const EngineInfo& info) {
        if (engine_ && serial == engine_serial_) emit engine_info(info);
    }, Qt::QueuedConnection);
    connect(engine_, &UCIEngine::exited_signal, this, [this, serial](const QString& exit) {
        if (engine_ && serial == engine_serial_)
            _fail(QStringLiteral("Analysis engine stopped unexpectedly (%1)").arg(exit));
    }, Qt::QueuedConnection);
    // On failure, _fail runs stop(), which clears analysing_ and retires the engine just made,
    // then emits both status_message and failed.
    if (!engine_->start(engine_path)) {
        _fail(QStringLiteral("Failed to start analysis engine!"));
        return false;
    }
    style_ = style;
    options_sent_ = false;
    analysing_ = true;
    polls_ = 0;
    poll_timer_.start();
    emit status_message(QStringLiteral("Analysis starting..."));
    return true;
}

void AnalysisMode::_poll_analysis_startup() {
    // Every tick counts, the ones that only wait for uciok or readyok included: with the default
    // limit of 50, the whole handshake has about five seconds.
    if (++polls_ > startup_poll_limit_) {
        // The mode stays on with its engine: a slow engine's late "readyok" is still
        // taken up by the next position sent.
        poll_timer_.stop();
        emit status_message(QStringLiteral("Analysis engine timeout"));
        return;
    }
    if (!engine_) {
        poll_timer_.stop();
        return;
    }
    // Until uciok arrives the engine's option list is not known, so nothing is sent yet.
    if (!engine_->_got_uciok) return;
    if (!options_sent_) {
        // The handshake's defaults: no book path, so the engine's own book is on.
        rules::EngineOptionSettings options;
        options.style = style_;
        engine_clients::send_engine_options(*engine_, options);
        if (engine_->has_option(QStringLiteral("MultiPV")))
            engine_->send(QStringLiteral("setoption name MultiPV value %1").arg(multipv_));
        options_sent_ = true;
        return;
    }
    if (!engine_->_got_readyok) return;
    // The timer must stop before send_position, which refuses to send anything while the timer is
    // active.
    poll_timer_.stop();
    engine_->_got_readyok = false;
    send_position();
    emit status_message(QStringLiteral("Analysing..."));
}

void AnalysisMode::send_position() {
    // While start-up is still polling, the position is not sent here; the poll's last step sends
    // the shown position then. After a time-out the timer is stopped, so positions go through
    // again.
    if (!engine_ || poll_timer_.isActive()) return;
    // The copy is taken at send time, so the lines that follow belong to this board even after the
    // shown board moves on.
    analysis_board_ = shown_;
    // "stop" first ends the previous infinite search before the new position replaces it.
    engine_->send(QStringLiteral("stop"));
    engine_->send(QStringLiteral("position ") + rules::position_string(shown_));
    engine_->send(QStringLiteral("go infinite"));
}

void AnalysisMode::stop() {
    analysing_ = false;
    poll_timer_.stop();
    if (engine_) {
        engine_->send(QStringLiteral("stop"));
        engine_clients::retire(engine_, this);
    }
}

void AnalysisMode::_fail(const QString& text) {
    stop();
    emit status_message(text);
    emit failed(text);
}

void AnalysisMode::set_multipv(int n) {
    // Example: 0 becomes 1 and 12 becomes 10; a value equal to the current count sends nothing.
    n = std::clamp(n, 1, 10);
    if (n == multipv_) return;
    multipv_ = n;
    // With the mode off or the option missing, only the stored count changes; a later start()
    // sends it during the handshake. Resending the position restarts the search with the new
    // count.
    if (engine_ && analysing_ && engine_->has_option(QStringLiteral("MultiPV"))) {
        engine_->send(QStringLiteral("setoption name MultiPV value %1").arg(n));
        send_position();
    }
}
