// Game controller: play against the engine — moves, engine requests, the
// clocks, the end of a game, pause, takeback, resignation and continuing.
#include <QFileInfo>

#include "chess_gui/game_controller.h"
#include "chess_gui/uci_engine.h"
#include "chesslib/polyglot.h"

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

void GameController::new_game(const NewGameSettings& s, const std::optional<QString>& fen) {
    stop_game();
    match_.end_for_other_play();
    player_color_ = s.player_color;
    elo_level_ = std::clamp(s.elo_level_idx, 0, static_cast<int>(ELO_LEVELS.size()) - 1);
    time_base_ms_ = s.time_base_ms;
    time_inc_ms_ = s.time_inc_ms;
    movetime_ms_ = s.movetime_ms;
    board_ = chess::Board();
    if (fen) {
        if (auto from_fen = chess::Board::from_fen(fen->toStdString())) board_ = *from_fen;
    }
    _reset_record(board_);
    pgn_game_header_.clear();  // a header of a file's game belongs to that game
    white_time_ms_ = black_time_ms_ = time_base_ms_;
    _set_game_active(true);
    paused_ = false;
    engine_thinking_ = false;
    engine_vs_engine_ = false;

    engine_ = _create_engine(EngineRole::White);
    if (!engine_->start(engine_path_)) {
        // Leave no game standing that nothing can answer.
        _emit_board_updated();
        _engine_failure(QStringLiteral("Failed to start engine!"));
        return;
    }
    engine_settings_ = {s.style, s.hash_mb, s.threads, s.book_path, s.syzygy_path};
    gui_book_path_ = s.book_path;
    was_in_book_ = false;
    _emit_board_updated();
    _start_startup_polls(QStringLiteral("newgame"));
}

void GameController::stop_game() {
    _set_game_active(false);
    stop_analysis();
    clock_timer_.stop();
    startup_timer_.stop();
    // Every timer a game started ends with it: a held engine move or a pending
    // match game or tournament pairing must not act on whatever comes next.
    match_.stop_timers();
    hold_timer_.stop();
    held_move_.clear();
    stale_bestmoves_ = 0;
    engine_thinking_ = false;
    _drop_engine(engine_);
    _drop_engine(engine2_);
}

void GameController::human_move(const chess::Move& move) {
    if (analysing()) {
        _analysis_move(move);
        return;
    }
    if (!game_active_ || paused_ || board_.turn() != player_color_ || engine_vs_engine_) return;
    if (!board_.is_legal(move)) return;
    _play_and_record(move);
    _emit_board_updated();
    if (_check_game_over()) return;
    _start_engine_move();
}

// --- The engine's moves ------------------------------------------------------------------

std::optional<chess::Move> GameController::_probe_gui_book() {
    std::string error;
    const auto book = chess::polyglot::Reader::open(gui_book_path_.toStdString(), &error);
    if (!book) return std::nullopt;
    std::mt19937_64 rng(rng_());
    const auto entry = book->weighted_choice(board_, rng);
    if (!entry || !board_.is_legal(entry->move)) return std::nullopt;
    return entry->move;
}

void GameController::_start_engine_move() {
    // Before its start-up is over the engine is not asked: the start-up's end asks it
    // when it has the move, and a second request would leave an answer for a position
    // that has gone by the time it arrives.
    if (!engine_ || !game_active_ || startup_phase_ != QLatin1String("done")) return;
    if (!gui_book_path_.isEmpty()) {
        if (!QFileInfo::exists(gui_book_path_)) {
            emit status_message(QStringLiteral("Book not found: %1").arg(gui_book_path_));
            gui_book_path_.clear();
        } else if (const auto move = _probe_gui_book()) {
            emit status_message(QStringLiteral("Book: %1").arg(qs(board_.san(*move))));
            was_in_book_ = true;
            _deliver_bestmove(qs(move->uci()));
            return;
        }
    }
    if (was_in_book_) {
        was_in_book_ = false;
        emit status_message(QStringLiteral("Out of book"));
    }
    engine_thinking_ = true;
    think_timer_.restart();
    const int depth = ELO_LEVELS[static_cast<size_t>(elo_level_)].depth;
    engine_->go(_position_string(),
                rules::limits_text(movetime_ms_, white_time_ms_, black_time_ms_, time_inc_ms_, depth));
}

void GameController::_on_bestmove(const QString& move) {
    if (engine_vs_engine_) return;
    if (!game_active_) {
        // The game ended during the search: the engine is idle again, so a
        // continued game asks it anew.
        engine_thinking_ = false;
        return;
    }
    if (stale_bestmoves_ > 0) {
        // The answer to a search a takeback stopped: it belongs to another position.
        --stale_bestmoves_;
        if (!paused_ && !engine_thinking_ && board_.turn() != player_color_) _start_engine_move();
        return;
    }
    const qint64 elapsed = think_timer_.isValid() ? think_timer_.elapsed() : 99999;
    const qint64 hold = _min_think_time_ms() - elapsed;
    if (hold > 50) {
        held_move_ = move;
        hold_timer_.start(static_cast<int>(hold));
    } else {
        _deliver_bestmove(move);
    }
}

qint64 GameController::_min_think_time_ms() {
    const int move_number = move_history_.size() / 2 + 1;
    const qint64 clock = board_.turn() == chess::Color::White ? white_time_ms_ : black_time_ms_;
    const auto [lo, hi] = rules::think_window(movetime_ms_, time_base_ms_, move_number, clock);
    if (hi < lo) return lo;
    return std::uniform_int_distribution<qint64>(lo, hi)(rng_);
}

int GameController::_anim_duration_ms() const { return rules::anim_duration_ms(time_base_ms_, movetime_ms_); }

void GameController::_deliver_bestmove(const QString& text) {
    if (!game_active_) {
        engine_thinking_ = false;  // a move held past the game's end is dropped
        return;
    }
    // Never play an engine move on the user's turn (a reply that outlived its position).
    if (!engine_vs_engine_ && board_.turn() == player_color_) return;
    engine_thinking_ = false;
    if (const auto move = board_.parse_uci(text.toStdString())) {
        if (const auto piece = board_.piece_at(move->from)) emit animate_move(*move, *piece, _anim_duration_ms());
    }
    _apply_bestmove(text);
}

void GameController::_apply_bestmove(const QString& text) {
    if (!chess::Move::from_uci(text.toStdString())) {
        emit status_message(QStringLiteral("Invalid engine move: %1").arg(text));
        return;
    }
    const auto move = board_.parse_uci(text.toStdString());
    if (!move || move->is_null()) {
        emit status_message(QStringLiteral("Illegal engine move: %1").arg(text));
        return;
    }
    _play_and_record(*move);
    _emit_board_updated();
    _check_game_over();
}

void GameController::_on_info(const EngineInfo& info) {
    // The last lines of a search a takeback stopped are about the position taken back.
    if (stale_bestmoves_ > 0) return;
    emit engine_info(info);
}

QString GameController::_position_string() const { return rules::position_string(board_); }

// --- Clocks and the end of a game --------------------------------------------------------

void GameController::_start_clock() {
    // Time counts from here: a pause or a finished game in between never does.
    clock_elapsed_.start();
    clock_timer_.start();
}

void GameController::_tick_clock(qint64 elapsed_ms) {
    if (!game_active_ || paused_ || time_base_ms_ == 0) return;
    const bool white = board_.turn() == chess::Color::White;
    qint64& clock = white ? white_time_ms_ : black_time_ms_;
    clock -= elapsed_ms;
    if (clock <= 0) {
        clock = 0;
        if (white) _end_game(QStringLiteral("Black wins on time!"), QStringLiteral("0-1"));
        else _end_game(QStringLiteral("White wins on time!"), QStringLiteral("1-0"));
    }
    emit clock_updated();
}

void GameController::test_tick_clock(qint64 elapsed_ms) {
    clock_elapsed_.restart();
    _tick_clock(elapsed_ms);
}

void GameController::test_stop_clock() { clock_timer_.stop(); }

bool GameController::_check_game_over() {
    const auto end = rules::game_end(board_);
    if (!end) return false;
    _end_game(end->text, end->result);
    return true;
}

void GameController::_end_game(const QString& text, const QString& result) {
    _set_game_active(false);
    clock_timer_.stop();
    game_result_ = rules::pgn_result(result);
    if (match_.match_active()) match_._match_record_result(result);
    else emit game_over(text);
}

void GameController::resign(chess::Color winner) {
    if (!game_active_) return;
    _set_game_active(false);
    clock_timer_.stop();
    game_resigned_ = true;
    game_result_ = winner == chess::Color::White ? QStringLiteral("1-0") : QStringLiteral("0-1");
    emit game_over((winner == chess::Color::White ? QStringLiteral("White") : QStringLiteral("Black")) +
                   QStringLiteral(" wins by resignation!"));
}

std::optional<QString> GameController::continue_refusal() const {
    rules::ContinueState state;
    state.game_active = game_active_;
    state.record_empty = move_history_.isEmpty();
    state.engine_running = engine_ && engine_->is_alive();
    state.engine_vs_engine = engine_vs_engine_;
    state.resigned = game_resigned_;
    state.over_on_board = rules::game_end(_record_position(move_history_.size())).has_value();
    return rules::continue_refusal(state);
}

bool GameController::continue_game(qint64 extra_ms) {
    if (continue_refusal()) return false;
    if (record_ply() != move_history_.size()) navigate_to_ply(move_history_.size());  // from where it stopped
    white_time_ms_ = rules::continued_clock(white_time_ms_, extra_ms);
    black_time_ms_ = rules::continued_clock(black_time_ms_, extra_ms);
    game_result_ = QStringLiteral("*");
    _start_clock();
    _set_game_active(true);
    _emit_board_updated();
    // A search the flag cut short still answers for this very position.
    if (board_.turn() != player_color_ && !engine_thinking_) _start_engine_move();
    return true;
}

// --- Pause and takeback ------------------------------------------------------------------

void GameController::toggle_pause() {
    if (!game_active_) return;
    if (!paused_) {
        paused_ = true;
        clock_timer_.stop();
        if (engine_thinking_) {
            UCIEngine* thinking = engine_vs_engine_ && board_.turn() == chess::Color::Black ? engine2_ : engine_;
            if (thinking) thinking->stop();
        }
        emit status_message(QStringLiteral("Game paused"));
        return;
    }
    paused_ = false;
    // A game whose engines are still starting (or never started) has no clock yet and
    // no engine to ask: its start-up's end does both.
    const bool started = startup_phase_ == QLatin1String("done");
    if (started) _start_clock();
    // Resuming goes on with the game: whoever's engine is to move and not yet asked is asked.
    if (started && !engine_thinking_) {
        if (engine_vs_engine_) match_._eve_next_move();
        else if (board_.turn() != player_color_) _start_engine_move();
    }
    emit status_message(QStringLiteral("Game resumed"));
}

void GameController::_drop_owed_answer() {
    if (hold_timer_.isActive()) {
        // The engine has answered already; its held move belongs to the old position.
        hold_timer_.stop();
        held_move_.clear();
        engine_thinking_ = false;
    } else if (engine_thinking_) {
        if (engine_) engine_->stop();
        ++stale_bestmoves_;
        engine_thinking_ = false;
    }
}

bool GameController::takeback() {
    if (analysing() && !game_active_) return _analysis_takeback();
    if (!game_active_ || engine_vs_engine_ || move_history_.size() < 2) return false;
    _drop_owed_answer();
    move_history_.removeLast();
    move_history_.removeLast();
    _rebuild_board(move_history_.size());
    emit engine_output_outdated();
    _emit_board_updated();
    emit status_message(QStringLiteral("Move taken back"));
    if (!paused_ && stale_bestmoves_ == 0 && board_.turn() != player_color_) _start_engine_move();
    return true;
}
