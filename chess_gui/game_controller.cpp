// Game controller: its parts, the engine clients of a game and their start-up.
#include "chess_gui/game_controller.h"

#include "chess_gui/eco.h"
#include "chess_gui/engine_clients.h"
#include "chess_gui/gui_log.h"
#include "chess_gui/uci_engine.h"

namespace {
// Gives the Python-style True/False texts used in the start-up poll log lines.
const char* py_bool(bool b) { return b ? "True" : "False"; }
constexpr int kStartupPolls = 100;  // about ten seconds of 100 ms polls
}  // namespace

GameController::GameController(QObject* parent) : QObject(parent) {
    register_game_record_types();
    clock_timer_.setInterval(100);
    // Each tick passes the real milliseconds since the previous tick, taken from clock_elapsed_,
    // so a late timer firing still charges the full time.
    connect(&clock_timer_, &QTimer::timeout, this, [this] { _tick_clock(clock_elapsed_.restart()); });
    startup_timer_.setInterval(100);
    connect(&startup_timer_, &QTimer::timeout, this, &GameController::_poll_startup);
    hold_timer_.setSingleShot(true);
    // The single-shot hold delivers whatever move is stored in held_move_ when it fires.
    connect(&hold_timer_, &QTimer::timeout, this, [this] { _deliver_bestmove(held_move_); });

    // The parts speak through the controller's own signals (direct, so in order).
    connect(&analysis_, &AnalysisMode::engine_info, this, &GameController::engine_info);
    connect(&analysis_, &AnalysisMode::status_message, this, &GameController::status_message);
    connect(&analysis_, &AnalysisMode::failed, this, &GameController::engine_failed);
    connect(&match_, &MatchRunner::status_message, this, &GameController::status_message);
    connect(&match_, &MatchRunner::match_updated, this, &GameController::match_updated);
    connect(&match_, &MatchRunner::match_pgn_saved, this, &GameController::match_pgn_saved);
    connect(&match_, &MatchRunner::engine_names_updated, this, &GameController::engine_names_updated);
}

GameController::~GameController() {
    // Both game clients are retired on destruction, which sends quit to their programs.
    _drop_engine(engine_);
    _drop_engine(engine2_);
}

void GameController::set_engine_path(const QString& path) { engine_path_ = path; }

void GameController::_emit_board_updated() {
    emit board_updated();
    const QPair<QString, QString> opening = eco::classify(board_);
    emit opening_updated(opening.first, opening.second);
    emit clock_updated();
}

void GameController::_set_game_active(bool active) {
    // Ending a game always clears the pause, even when the game was already inactive;
    // clock_updated is emitted only on a real change.
    if (!active) paused_ = false;
    if (game_active_ == active) return;
    game_active_ = active;
    emit clock_updated();
}

// --- Engine clients ----------------------------------------------------------------------

UCIEngine* GameController::_create_engine(EngineRole role) {
    auto* e = new UCIEngine(this);
    // Each client gets a fresh serial, and storing it in its role's slot makes any earlier client
    // of that role stale.
    const quint64 id = ++engine_serial_;
    (role == EngineRole::White ? engine_id_ : engine2_id_) = id;
    // Signals are taken queued and only from the client that still holds its role, so
    // a late answer of an engine that was replaced is never acted on.
    connect(e, &UCIEngine::bestmove_signal, this, [this, id](const QString& move) {
        if (id == engine_id_ || id == engine2_id_) _on_bestmove(move);
    }, Qt::QueuedConnection);
    connect(e, &UCIEngine::info_signal, this, [this, id](const EngineInfo& info) {
        // Info is routed by role: White's client goes to _on_info and Black's to _on_info2.
        if (id == engine_id_) _on_info(info);
        else if (id == engine2_id_) _on_info2(info);
    }, Qt::QueuedConnection);
    connect(e, &UCIEngine::exited_signal, this, [this, id](const QString& exit) {
        if (id == engine_id_ || id == engine2_id_) _on_engine_exited(exit);
    }, Qt::QueuedConnection);
    return e;
}

void GameController::_drop_engine(UCIEngine*& e) {
    if (!e) return;
    // The ids are zeroed before retiring, so signals from this client that are already queued fail
    // the id check and are dropped.
    if (e == engine_) engine_id_ = 0;
    if (e == engine2_) engine2_id_ = 0;
    engine_clients::retire(e, this);
}

// --- Start-up ----------------------------------------------------------------------------

void GameController::_start_startup_polls(const QString& mode) {
    startup_mode_ = mode;
    startup_phase_ = QStringLiteral("wait_uciok");
    startup_polls_ = 0;
    // The poll count and phase are reset on each start; the timer then calls _poll_startup at each
    // interval until it is stopped.
    startup_timer_.start();
}

void GameController::_poll_startup() {
    ++startup_polls_;
    const bool match = startup_mode_ == QLatin1String("match");
    // Logs a state line on polls 1, 11, 21 and so on, about once a second at the 100 ms interval.
    if (startup_polls_ % 10 == 1) {
        const QString e1 = engine_ ? QStringLiteral("uci=%1 rdy=%2 alive=%3")
                                         .arg(py_bool(engine_->_got_uciok), py_bool(engine_->_got_readyok),
                                              py_bool(engine_->is_alive()))
                                   : QStringLiteral("uci=no engine rdy=no engine alive=False");
        const QString e2 = engine2_ ? QStringLiteral("uci=%1 rdy=%2 alive=%3")
                                          .arg(py_bool(engine2_->_got_uciok), py_bool(engine2_->_got_readyok),
                                               py_bool(engine2_->is_alive()))
                                    : QStringLiteral("uci=N/A rdy=N/A alive=N/A");
        gui_log::line(QStringLiteral("[POLL #%1] phase=%2 e1(%3) e2(%4)").arg(startup_polls_).arg(startup_phase_, e1, e2));
    }
    // The 101st poll means about ten seconds passed without the needed answers, and the failure
    // stops the game or the match.
    if (startup_polls_ > kStartupPolls) {
        _engine_failure(QStringLiteral("Engine startup timed out!"));
        return;
    }
    if (startup_phase_ == QLatin1String("wait_uciok")) {
        // In a match, both clients must have sent uciok before any options go out; a single game
        // waits only for the first client.
        if (engine_ && engine_->_got_uciok && (!match || (engine2_ && engine2_->_got_uciok))) {
            engine_clients::send_engine_options(*engine_, engine_settings_);
            if (match) engine_clients::send_engine_options(*engine2_, engine2_settings_);
            startup_phase_ = QStringLiteral("wait_readyok");
        }
    } else if (engine_ && engine_->_got_readyok && (!match || (engine2_ && engine2_->_got_readyok))) {
        startup_timer_.stop();
        // The readyok flags are cleared after use, so each readyok counts only once.
        engine_->_got_readyok = false;
        if (match) engine2_->_got_readyok = false;
        startup_phase_ = QStringLiteral("done");
        _on_startup_complete();
    }
}

void GameController::_on_startup_complete() {
    if (startup_mode_ == QLatin1String("newgame")) {
        _start_clock();
        // A new game starts its clock and asks the engine for a move only when the engine's side
        // is to move.
        if (board_.turn() != player_color_) _start_engine_move();
        emit status_message(QStringLiteral("Game started!"));
        return;
    }
    // Any other mode is a match game: the runner announces it, the clock starts, and the runner
    // asks for the next move.
    match_._announce_game();
    _start_clock();
    match_._eve_next_move();
}

void GameController::_on_engine_exited(const QString& exit) {
    _engine_failure(QStringLiteral("Engine stopped unexpectedly (%1)").arg(exit));
}

void GameController::_engine_failure(const QString& text) {
    // A running match or tournament is stopped as a whole; otherwise only the game stops. Both
    // signals follow in either case.
    if (match_.match_active() || match_.tournament_active()) stop_match();
    else stop_game();
    emit status_message(text);
    emit engine_failed(text);
}

// --- Matches and tournaments -------------------------------------------------------------

void GameController::start_engine_match(const MatchSettings& settings) { match_.start_engine_match(settings); }

void GameController::start_tournament(const TournamentSettings& settings) { match_.start_tournament(settings); }

void GameController::stop_match() {
    match_.end();
    // The runner ends first and the game stops after it; engine_vs_engine_ is cleared here because
    // stop_game leaves match flags alone.
    stop_game();
    engine_vs_engine_ = false;
    emit match_updated();
}

void GameController::end_match_state() {
    if (match_.match_active() || match_.tournament_active()) stop_match();
    // The results are cleared even when nothing was running.
    match_.clear_match_results();
}

void GameController::_start_engine_game(const EngineGameSetup& setup) {
    engine_vs_engine_ = true;
    paused_ = false;
    engine_thinking_ = false;
    time_base_ms_ = setup.time_base_ms;
    time_inc_ms_ = setup.time_inc_ms;
    movetime_ms_ = setup.movetime_ms;
    // Both clocks start at the base time.
    white_time_ms_ = black_time_ms_ = time_base_ms_;
    board_ = chess::Board();
    _reset_record(board_);
    pgn_game_header_.clear();  // as for a new game: a file's heading belongs to its game
    elo_level_ = DEFAULT_ELO_LEVEL;
    _set_game_active(true);

    // The old clients are dropped before the new ones take the White and Black serials.
    _drop_engine(engine_);
    _drop_engine(engine2_);
    // A program that does not start shows up as a start-up time-out, which ends the match.
    engine_ = _create_engine(EngineRole::White);
    engine_->start(setup.white_path);
    engine2_ = _create_engine(EngineRole::Black);
    engine2_->start(setup.black_path);
    // The option settings are stored before the start-up polls, which send them once uciok
    // arrives.
    engine_settings_ = setup.white;
    engine2_settings_ = setup.black;
    gui_book_path_.clear();
    // The fresh board is announced before polling starts, so the standard position shows while the
    // engines start up.
    _emit_board_updated();
    _start_startup_polls(QStringLiteral("match"));
}

void GameController::_on_info2(const EngineInfo& info) {
    emit engine2_info(info);
    // Black's score is written onto the last record entry; infos without a centipawn score, or
    // that arrive before any move, leave the record alone.
    if (!info.score_cp || move_history_.isEmpty()) return;
    move_history_.last().eval = rules::eval_text(*info.score_cp, info.depth.value_or(0));
}

chess::Game GameController::_record_as_game(rules::RecordComments comments) const {
    // Rebuilds a game from the record's start board and its entries, with the comments that
    // `comments` asks for.
    return rules::record_game(record_start_, move_history_, comments);
}
