// Game controller: analysis mode.
#include "chess_gui/game_controller.h"
#include "chess_gui/uci_engine.h"

void GameController::start_analysis(const QString& style) {
    if (game_active) return;
    stop_analysis();
    _analysis_engine = _create_engine(EngineRole::Analysis);
    if (!_analysis_engine->start(engine_path)) {
        _drop_engine(_analysis_engine);
        emit status_message(QStringLiteral("Failed to start analysis engine!"));
        return;
    }
    _analysis_style = style;
    _analysis_options_sent = false;
    analysing = true;
    _analysis_polls = 0;
    _analysis_poll_timer.start();
    emit status_message(QStringLiteral("Analysis starting..."));
}

void GameController::_poll_analysis_startup() {
    if (++_analysis_polls > 50) {
        _analysis_poll_timer.stop();
        emit status_message(QStringLiteral("Analysis engine timeout"));
        return;
    }
    UCIEngine* e = _analysis_engine;
    if (!e) {
        _analysis_poll_timer.stop();
        return;
    }
    if (!e->_got_uciok) return;
    if (!_analysis_options_sent) {
        _send_engine_options(e, _analysis_style, 64, 1, QString(), QString());
        if (e->has_option(QStringLiteral("MultiPV")))
            e->send(QStringLiteral("setoption name MultiPV value %1").arg(analysis_multipv));
        _analysis_options_sent = true;
        return;
    }
    if (!e->_got_readyok) return;
    _analysis_poll_timer.stop();
    e->_got_readyok = false;
    _analysis_send_position();
    emit status_message(QStringLiteral("Analysing..."));
}

void GameController::_analysis_send_position() {
    // Until its start-up is over the engine gets no search; the start-up's end sends
    // whatever position is shown then.
    if (!_analysis_engine || _analysis_poll_timer.isActive()) return;
    analysis_board = board;
    _analysis_engine->send(QStringLiteral("stop"));
    _analysis_engine->send(QStringLiteral("position ") + _position_string());
    _analysis_engine->send(QStringLiteral("go infinite"));
}

void GameController::_analysis_move(const chess::Move& move) {
    if (!board.is_legal(move)) return;
    if (has_game_tree()) {
        add_analysis_variation(move);
        return;
    }
    const int shown = _board_record_ply();
    while (move_history.size() > std::max(shown, 0)) move_history.removeLast();
    _play_and_record(move);
    _emit_board_updated();
    _analysis_send_position();
}

bool GameController::_analysis_takeback() {
    if (has_game_tree()) return step_node(-1);
    if (move_history.isEmpty()) return false;
    move_history.removeLast();
    _rebuild_board(move_history.size());
    _emit_board_updated();
    _analysis_send_position();
    emit status_message(QStringLiteral("Move taken back"));
    return true;
}

void GameController::stop_analysis() {
    analysing = false;
    _analysis_poll_timer.stop();
    if (_analysis_engine) {
        _analysis_engine->send(QStringLiteral("stop"));
        _drop_engine(_analysis_engine);
    }
}

void GameController::set_analysis_multipv(int n) {
    n = std::clamp(n, 1, 10);
    if (n == analysis_multipv) return;
    analysis_multipv = n;
    if (_analysis_engine && analysing && _analysis_engine->has_option(QStringLiteral("MultiPV"))) {
        _analysis_engine->send(QStringLiteral("setoption name MultiPV value %1").arg(n));
        _analysis_send_position();
    }
}
