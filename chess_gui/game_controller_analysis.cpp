// Game controller: analysis mode — switching it, and the moves and lines
// played while it runs. The analysis engine itself is AnalysisMode's.
#include "chess_gui/game_controller.h"

void GameController::start_analysis(const QString& style) {
    if (game_active_) return;
    analysis_.start(engine_path_, style);
}

void GameController::stop_analysis() { analysis_.stop(); }

void GameController::set_analysis_multipv(int n) { analysis_.set_multipv(n); }

void GameController::_analysis_move(const chess::Move& move) {
    if (!board_.is_legal(move)) return;
    if (has_game_tree()) {
        add_analysis_variation(move);
        return;
    }
    // The moves after the shown position are dropped.
    const int shown = std::max(record_ply(), 0);
    while (move_history_.size() > shown) move_history_.removeLast();
    _play_and_record(move);
    _emit_board_updated();
    analysis_.send_position();
}

bool GameController::_analysis_takeback() {
    if (has_game_tree()) return step_node(-1);
    if (move_history_.isEmpty()) return false;
    move_history_.removeLast();
    _rebuild_board(move_history_.size());
    _emit_board_updated();
    analysis_.send_position();
    emit status_message(QStringLiteral("Move taken back"));
    return true;
}

void GameController::play_analysis_line(const chess::Board& anchor, const QStringList& uci_moves) {
    if (game_active_) return;  // a running game's record is the game's own
    if (has_game_tree()) {
        for (const QString& text : uci_moves) {
            const auto move = board_.parse_uci(text.toStdString());
            if (!move || !add_analysis_variation(*move)) break;
        }
        analysis_.send_position();
        return;
    }
    board_ = anchor;
    const int kept = std::max(0, record_ply());
    while (move_history_.size() > kept) move_history_.removeLast();
    for (const QString& text : uci_moves) {
        const auto move = board_.parse_uci(text.toStdString());
        if (!move || move->is_null()) break;
        _play_and_record(*move);
    }
    _emit_board_updated();
    analysis_.send_position();
}
