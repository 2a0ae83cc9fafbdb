// Game controller: state, engine start-up and play against the engine.
#include "chess_gui/game_controller.h"

#include <QFileInfo>

#include "chess_gui/eco.h"
#include "chess_gui/gui_log.h"
#include "chess_gui/uci_engine.h"
#include "chesslib/polyglot.h"

namespace {
const char* py_bool(bool b) { return b ? "True" : "False"; }
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

GameController::GameController(QObject* parent) : QObject(parent) {
    register_game_record_types();
    clock_timer.setInterval(100);
    connect(&clock_timer, &QTimer::timeout, this, &GameController::_tick_clock);
    match_next_timer.setSingleShot(true);
    match_next_timer.setInterval(1500);
    connect(&match_next_timer, &QTimer::timeout, this, &GameController::_match_start_next_game);
    _startup_timer.setInterval(100);
    connect(&_startup_timer, &QTimer::timeout, this, &GameController::_poll_startup);
    _hold_timer.setSingleShot(true);
    connect(&_hold_timer, &QTimer::timeout, this, [this] { _deliver_bestmove(_held_move); });
    _bestmove_poll_timer.setInterval(50);
    connect(&_bestmove_poll_timer, &QTimer::timeout, this, &GameController::_poll_bestmove);
    _pairing_timer.setSingleShot(true);
    _pairing_timer.setInterval(2000);
    connect(&_pairing_timer, &QTimer::timeout, this, &GameController::_tournament_start_pairing);
    _analysis_poll_timer.setInterval(100);
    connect(&_analysis_poll_timer, &QTimer::timeout, this, &GameController::_poll_analysis_startup);
}

GameController::~GameController() {
    _drop_engine(engine);
    _drop_engine(engine2);
    _drop_engine(_analysis_engine);
}

void GameController::set_engine_path(const QString& path) { engine_path = path; }

void GameController::_emit_board_updated() {
    emit board_updated();
    const QPair<QString, QString> opening = eco::classify(board);
    emit opening_updated(opening.first, opening.second);
}

void GameController::_send_engine_options(UCIEngine* e, const QString& style, int hash_mb, int threads,
                                          const QString& book_path, const QString& syzygy_path) {
    if (!e) return;
    const rules::EngineOptionSettings settings{style, hash_mb, threads, book_path, syzygy_path};
    for (const QString& line :
         rules::option_handshake(e->supported_options, e->option_defaults, settings, find_champions_book()))
        e->send(line);
}

// --- Engine clients ----------------------------------------------------------------------

UCIEngine* GameController::_create_engine(EngineRole role) {
    auto* e = new UCIEngine(this);
    const quint64 id = ++_engine_serial;
    if (role == EngineRole::White) _engine_id = id;
    else if (role == EngineRole::Black) _engine2_id = id;
    else _analysis_id = id;
    // Signals are taken queued and only from the client that still holds its role, so
    // a late answer of an engine that was replaced is never acted on.
    if (role != EngineRole::Analysis)
        connect(e, &UCIEngine::bestmove_signal, this, [this, id](const QString& move) {
            if (id == _engine_id || id == _engine2_id) _on_bestmove(move);
        }, Qt::QueuedConnection);
    connect(e, &UCIEngine::info_signal, this, [this, id](const EngineInfo& info) {
        if (id == _engine_id) _on_info(info);
        else if (id == _engine2_id) _on_info2(info);
        else if (id == _analysis_id) emit engine_info(info);
    }, Qt::QueuedConnection);
    return e;
}

void GameController::_drop_engine(UCIEngine*& e) {
    if (!e) return;
    if (e == engine) _engine_id = 0;
    if (e == engine2) _engine2_id = 0;
    if (e == _analysis_engine) _analysis_id = 0;
    e->quit();
    e->disconnect(this);
    e->deleteLater();
    e = nullptr;
}

// --- Start-up ----------------------------------------------------------------------------

void GameController::_start_startup_polls(const QString& mode) {
    _startup_mode = mode;
    _startup_phase = QStringLiteral("wait_uciok");
    _startup_polls = 0;
    _startup_timer.start();
}

void GameController::_poll_startup() {
    ++_startup_polls;
    const bool match = _startup_mode == QLatin1String("match");
    if (_startup_polls % 10 == 1) {
        const QString e1 = engine ? QStringLiteral("uci=%1 rdy=%2 alive=%3")
                                        .arg(py_bool(engine->_got_uciok), py_bool(engine->_got_readyok),
                                             py_bool(engine->is_alive()))
                                  : QStringLiteral("uci=no engine rdy=no engine alive=False");
        const QString e2 = engine2 ? QStringLiteral("uci=%1 rdy=%2 alive=%3")
                                         .arg(py_bool(engine2->_got_uciok), py_bool(engine2->_got_readyok),
                                              py_bool(engine2->is_alive()))
                                   : QStringLiteral("uci=N/A rdy=N/A alive=N/A");
        gui_log::line(QStringLiteral("[POLL #%1] phase=%2 e1(%3) e2(%4)").arg(_startup_polls).arg(_startup_phase, e1, e2));
    }
    if (_startup_polls > 100) {
        _startup_timer.stop();
        emit status_message(QStringLiteral("Engine startup timed out!"));
        return;
    }
    if (_startup_phase == QLatin1String("wait_uciok")) {
        if (engine && engine->_got_uciok && (!match || (engine2 && engine2->_got_uciok))) {
            const auto& s = _engine_settings;
            _send_engine_options(engine, s.style, s.hash_mb, s.threads, s.book_path, s.syzygy_path);
            if (match) {
                const auto& s2 = _engine2_settings;
                _send_engine_options(engine2, s2.style, s2.hash_mb, s2.threads, s2.book_path, s2.syzygy_path);
            }
            _startup_phase = QStringLiteral("wait_readyok");
        }
    } else if (engine && engine->_got_readyok && (!match || (engine2 && engine2->_got_readyok))) {
        _startup_timer.stop();
        engine->_got_readyok = false;
        if (match) engine2->_got_readyok = false;
        _startup_phase = QStringLiteral("done");
        _on_startup_complete();
    }
}

void GameController::_on_startup_complete() {
    if (_startup_mode == QLatin1String("newgame")) {
        clock_timer.start();
        if (board.turn() != player_color) _start_engine_move();
        emit status_message(QStringLiteral("Game started!"));
        return;
    }
    const QString white = !_eve_white_display.isEmpty() ? _eve_white_display : _make_label(engine, _eve_white_style);
    const QString black = !_eve_black_display.isEmpty() ? _eve_black_display : _make_label(engine2, _eve_black_style);
    _eve_white_name = white;
    _eve_black_name = black;
    if (match_current_game == 1) {
        match_engine1_name = white;
        match_engine2_name = black;
    }
    emit engine_names_updated(white, black);
    emit status_message(QStringLiteral("Game %1/%2 \u2014 W: %3  B: %4").arg(match_current_game).arg(match_total_games).arg(white, black));
    emit match_updated();
    clock_timer.start();
    _eve_next_move();
}

// --- Play against the engine -------------------------------------------------------------

void GameController::new_game(const NewGameSettings& s, const std::optional<QString>& fen) {
    new_game(s.player_color, s.elo_level_idx, s.time_base_ms, s.time_inc_ms, s.movetime_ms, fen, s.style,
             s.hash_mb, s.threads, s.book_path, s.syzygy_path);
}

void GameController::new_game(chess::Color color, int elo_level_idx, qint64 base_ms, qint64 inc_ms, qint64 move_ms,
                              const std::optional<QString>& fen, const QString& style, int hash_mb, int threads,
                              const QString& book_path, const QString& syzygy_path) {
    stop_game();
    _end_tournament_for_other_play();
    player_color = color;
    elo_level = std::clamp(elo_level_idx, 0, static_cast<int>(ELO_LEVELS.size()) - 1);
    time_base_ms = base_ms;
    time_inc_ms = inc_ms;
    movetime_ms = move_ms;
    board = chess::Board();
    if (fen) {
        if (auto from_fen = chess::Board::from_fen(fen->toStdString())) board = *from_fen;
    }
    _reset_record(board);
    white_time_ms = black_time_ms = time_base_ms;
    game_active = true;
    paused = false;
    engine_thinking = false;
    engine_vs_engine = false;

    engine = _create_engine(EngineRole::White);
    if (!engine->start(engine_path)) {
        // Leave no game standing that nothing can answer.
        _drop_engine(engine);
        game_active = false;
        _emit_board_updated();
        emit clock_updated();
        emit status_message(QStringLiteral("Failed to start engine!"));
        return;
    }
    _engine_settings = {style, hash_mb, threads, book_path, syzygy_path};
    _gui_book_path = book_path;
    _was_in_book = false;
    _emit_board_updated();
    emit clock_updated();
    _start_startup_polls(QStringLiteral("newgame"));
}

void GameController::stop_game() {
    game_active = false;
    stop_analysis();
    clock_timer.stop();
    match_next_timer.stop();
    _startup_timer.stop();
    _bestmove_poll_timer.stop();
    // Every timer a game started ends with it: a held engine move or a pending
    // tournament pairing must not act on whatever comes next.
    _hold_timer.stop();
    _pairing_timer.stop();
    _held_move.clear();
    _stale_bestmoves = 0;
    engine_thinking = false;
    _drop_engine(engine);
    _drop_engine(engine2);
}

void GameController::human_move(const chess::Move& move) {
    if (analysing) {
        _analysis_move(move);
        return;
    }
    if (!game_active || paused || board.turn() != player_color || engine_vs_engine) return;
    if (!board.is_legal(move)) return;
    _play_and_record(move);
    _emit_board_updated();
    emit clock_updated();
    if (_check_game_over()) return;
    _start_engine_move();
}

std::optional<chess::Move> GameController::_probe_gui_book() {
    std::string error;
    const auto book = chess::polyglot::Reader::open(_gui_book_path.toStdString(), &error);
    if (!book) return std::nullopt;
    std::mt19937_64 rng(_rng());
    const auto entry = book->weighted_choice(board, rng);
    if (!entry || !board.is_legal(entry->move)) return std::nullopt;
    return entry->move;
}

void GameController::_start_engine_move() {
    // Before its start-up is over the engine is not asked: the start-up's end asks it
    // when it has the move, and a second request would leave an answer for a position
    // that has gone by the time it arrives.
    if (!engine || !game_active || _startup_phase != QLatin1String("done")) return;
    if (!_gui_book_path.isEmpty()) {
        if (!QFileInfo::exists(_gui_book_path)) {
            emit status_message(QStringLiteral("Book not found: %1").arg(_gui_book_path));
            _gui_book_path.clear();
        } else if (const auto move = _probe_gui_book()) {
            emit status_message(QStringLiteral("Book: %1").arg(qs(board.san(*move))));
            _was_in_book = true;
            _deliver_bestmove(qs(move->uci()));
            return;
        }
    }
    if (_was_in_book) {
        _was_in_book = false;
        emit status_message(QStringLiteral("Out of book"));
    }
    engine_thinking = true;
    _think_timer.restart();
    const int depth = ELO_LEVELS[static_cast<size_t>(elo_level)].depth;
    engine->go(_position_string(), rules::limits_text(movetime_ms, white_time_ms, black_time_ms, time_inc_ms, depth));
}

void GameController::_on_bestmove(const QString& move) {
    if (engine_vs_engine) return;
    if (!game_active) {
        // The game ended during the search: the engine is idle again, so a
        // continued game asks it anew.
        engine_thinking = false;
        return;
    }
    if (_stale_bestmoves > 0) {
        // The answer to a search a takeback stopped: it belongs to another position.
        --_stale_bestmoves;
        if (!paused && !engine_thinking && board.turn() != player_color) _start_engine_move();
        return;
    }
    const qint64 elapsed = _think_timer.isValid() ? _think_timer.elapsed() : 99999;
    const qint64 hold = _min_think_time_ms() - elapsed;
    if (hold > 50) {
        _held_move = move;
        _hold_timer.start(static_cast<int>(hold));
    } else {
        _deliver_bestmove(move);
    }
}

qint64 GameController::_min_think_time_ms() {
    const int move_number = move_history.size() / 2 + 1;
    const qint64 clock = board.turn() == chess::Color::White ? white_time_ms : black_time_ms;
    const auto [lo, hi] = rules::think_window(movetime_ms, time_base_ms, move_number, clock);
    if (hi < lo) return lo;
    return std::uniform_int_distribution<qint64>(lo, hi)(_rng);
}

int GameController::_anim_duration_ms() const { return rules::anim_duration_ms(time_base_ms, movetime_ms); }

void GameController::_deliver_bestmove(const QString& text) {
    if (!game_active) {
        engine_thinking = false;  // a move held past the game's end is dropped
        return;
    }
    // Never play an engine move on the user's turn (a reply that outlived its position).
    if (!engine_vs_engine && board.turn() == player_color) return;
    engine_thinking = false;
    if (const auto move = board.parse_uci(text.toStdString())) {
        if (const auto piece = board.piece_at(move->from)) emit animate_move(*move, *piece, _anim_duration_ms());
    }
    _apply_bestmove(text);
}

void GameController::_apply_bestmove(const QString& text) {
    if (!chess::Move::from_uci(text.toStdString())) {
        emit status_message(QStringLiteral("Invalid engine move: %1").arg(text));
        return;
    }
    const auto move = board.parse_uci(text.toStdString());
    if (!move || move->is_null()) {
        emit status_message(QStringLiteral("Illegal engine move: %1").arg(text));
        return;
    }
    _play_and_record(*move);
    _emit_board_updated();
    emit clock_updated();
    _check_game_over();
}

void GameController::_on_info(const EngineInfo& info) { emit engine_info(info); }

void GameController::_tick_clock() {
    if (!game_active || paused || time_base_ms == 0) return;
    const bool white = board.turn() == chess::Color::White;
    qint64& clock = white ? white_time_ms : black_time_ms;
    clock -= 100;
    if (clock <= 0) {
        clock = 0;
        if (white) _end_game(QStringLiteral("Black wins on time!"), QStringLiteral("0-1"));
        else _end_game(QStringLiteral("White wins on time!"), QStringLiteral("1-0"));
    }
    emit clock_updated();
}

bool GameController::_check_game_over() {
    const auto end = rules::game_end(board);
    if (!end) return false;
    _end_game(end->text, end->result);
    return true;
}

void GameController::_end_game(const QString& text, const QString& result) {
    game_active = false;
    clock_timer.stop();
    if (match_active) _match_record_result(result);
    else emit game_over(text);
}

void GameController::toggle_pause() {
    if (!game_active) return;
    if (!paused) {
        paused = true;
        clock_timer.stop();
        if (engine_thinking) {
            UCIEngine* thinking = engine_vs_engine && board.turn() == chess::Color::Black ? engine2 : engine;
            if (thinking) thinking->stop();
        }
        emit status_message(QStringLiteral("Game paused"));
        return;
    }
    paused = false;
    // A game whose engines are still starting (or never started) has no clock yet and
    // no engine to ask: its start-up's end does both.
    const bool started = _startup_phase == QLatin1String("done");
    if (started) clock_timer.start();
    // Resuming goes on with the game: whoever's engine is to move and not yet asked is asked.
    if (started && !engine_thinking) {
        if (engine_vs_engine) _eve_next_move();
        else if (board.turn() != player_color) _start_engine_move();
    }
    emit status_message(QStringLiteral("Game resumed"));
}

bool GameController::takeback() {
    if (analysing && !game_active) return _analysis_takeback();
    if (!game_active || engine_vs_engine || move_history.size() < 2) return false;
    if (_hold_timer.isActive()) {
        // The engine has answered already; its held move belongs to the old position.
        _hold_timer.stop();
        _held_move.clear();
        engine_thinking = false;
    } else if (engine_thinking) {
        if (engine) engine->stop();
        ++_stale_bestmoves;
        engine_thinking = false;
    }
    move_history.removeLast();
    move_history.removeLast();
    _rebuild_board(move_history.size());
    _emit_board_updated();
    emit clock_updated();
    emit status_message(QStringLiteral("Move taken back"));
    if (!paused && _stale_bestmoves == 0 && board.turn() != player_color) _start_engine_move();
    return true;
}

QString GameController::_position_string() const { return rules::position_string(board); }

// --- The flat record ---------------------------------------------------------------------

void GameController::_reset_record(const chess::Board& start) {
    move_history.clear();
    pgn_game.reset();
    current_node = nullptr;
    _record_start = start;
    _record_base_plies = 0;
}

void GameController::_play_and_record(const chess::Move& move, const QString& eval, const QString& comment,
                                      const NagSet& nags) {
    if (move_history.isEmpty()) {
        _record_start = board;
        _record_base_plies = 0;
    }
    const QString san = qs(board.san(move));
    const chess::Color mover = board.turn();
    board.push(move);
    if (game_active) (mover == chess::Color::White ? white_time_ms : black_time_ms) += time_inc_ms;
    move_history.append(MoveRecord{move, san, eval, comment, nags});
}

int GameController::_board_record_ply() const {
    return _record_base_plies + static_cast<int>(board.move_stack().size()) -
           static_cast<int>(_record_start.move_stack().size());
}

void GameController::_rebuild_board(int plies) {
    board = _record_start;
    _record_base_plies = 0;
    for (int i = 0; i < plies && i < move_history.size(); ++i) {
        if (!board.is_legal(move_history[i].move)) break;
        board.push(move_history[i].move);
    }
}
