// Reactions to the game controller: board, clocks, game over, engine output
// and the analysis display with its clickable lines.
#include "chess_gui/main_window.h"

#include <QScrollBar>

#include "chess_gui/board_widget.h"
#include "chess_gui/book_widget.h"
#include "chess_gui/clock_widget.h"
#include "chess_gui/game_controller.h"
#include "chess_gui/i18n.h"
#include "chess_gui/main_window_texts.h"
#include "chess_gui/move_list_widget.h"
#include "chess_gui/theme.h"
#include "chess_gui/ui_prompts.h"

void MainWindow::on_board_updated() {
    const GameController& c = *controller;
    board_widget->set_board(c.board());
    // The move that led to the shown position: none at the start, wherever the record ends.
    if (!c.board().move_stack().empty()) board_widget->set_last_move(c.board().move_stack().back());
    else board_widget->set_last_move(std::nullopt);
    // The record's move is only looked up with no game tree and 1 <= ply <= history size; ply 3
    // reads history[2], while ply 0 or a loaded tree gives an empty SAN.
    const int ply = c.record_ply();
    const bool in_record = !c.has_game_tree() && ply > 0 && ply <= c.move_history().size();
    // move_label prefers the board's own last move, so this SAN is used only when the board has no
    // moves of its own.
    move_label->setText(window_texts::move_label(c.board(), in_record ? c.move_history()[ply - 1].san : QString()));
    analyse_button->setChecked(c.analysing());

    update_board_input();
    // The book follows the position only while its panel is visible.
    if (!book_panel->isHidden()) book_widget->update_position(c.board());

    // One render, which keeps the panel still while the current move is in view.
    if (c.has_game_tree()) {
        const QString& header = c._pgn_game_header();
        // An empty header from the loaded PGN keeps the header the move list already shows.
        move_list->show_tree(c.pgn_game(), c.current_node(), header.isEmpty() ? move_list->game_header : header);
        return;
    }
    move_list->show_record(c.move_history(), c.record_ply(), c._pgn_game_header());
}

// While analysing, the user may move for whichever side is to move; otherwise input needs a
// running, unpaused game with the engine not thinking and no engine-vs-engine play, and moves are
// limited to the player's colour.
void MainWindow::update_board_input() {
    const GameController& c = *controller;
    if (c.analysing()) {
        board_widget->interactive = true;
        board_widget->player_color = c.board().turn();
        return;
    }
    board_widget->interactive = c.game_active() && !c.paused() && !c.engine_thinking() && !c.engine_vs_engine();
    board_widget->player_color = c.player_color();
}

void MainWindow::on_game_over(const QString& message) {
    // Input is switched off before the prompt is shown, so the finished position cannot be played
    // on.
    board_widget->interactive = false;
    prompts().information(this, i18n::tr("game_over"), message);
}

void MainWindow::on_engine_failed(const QString& text) {
    // Board input and the analyse button are read again from the controller, so both match its
    // state after the failure.
    update_board_input();
    analyse_button->setChecked(controller->analysing());
    show_engine1_notice(text);
    move_label->setText(text);
    prompts().warning(this, i18n::tr("menu_engine"), text);
}

void MainWindow::on_clock_updated() {
    const GameController& c = *controller;
    white_clock->set_time(c.white_time_ms());
    black_clock->set_time(c.black_time_ms());
    white_clock->set_active(c.clock_active(chess::Color::White));
    black_clock->set_active(c.clock_active(chess::Color::Black));
    // The clock signal comes with every start and end of a game, and a game that
    // ended is paused no more.
    show_pause_state();
}

void MainWindow::show_pause_state() {
    // The button offers resume while paused and pause otherwise.
    pause_button->setText(i18n::tr(controller->paused() ? "btn_resume" : "btn_pause"));
}

void MainWindow::on_status_message(const QString& text) { move_label->setText(text); }

void MainWindow::on_engine_info(const EngineInfo& info) {
    // Each status label changes only when its function returns text, so a line lacking a value
    // leaves that label's earlier figure in place.
    if (const auto text = window_texts::eval_label(info)) eval_label->setText(*text);
    if (const auto text = window_texts::nodes_label(info)) nodes_label->setText(*text);
    if (const auto text = window_texts::nps_label(info)) nps_label->setText(*text);
    // During analysis the first box shows the analysis table; otherwise it shows play lines, and
    // there its placeholder text "ready" counts as an empty box.
    if (controller->analysing()) show_analysis_info(info);
    else show_play_info(engine_info_box, info, true);
}

void MainWindow::on_engine2_info(const EngineInfo& info) { show_play_info(engine2_info_box, info, false); }

void MainWindow::show_play_info(QWidget* box, const EngineInfo& info, bool ready_counts_as_empty) {
    // box must be a QTextBrowser or a QPlainTextEdit; the text and scroll bar are taken from
    // whichever of the two it is.
    auto* browser = qobject_cast<QTextBrowser*>(box);
    auto* plain = qobject_cast<QPlainTextEdit*>(box);
    const QString text = browser ? browser->toPlainText() : plain->toPlainText();
    QStringList present;
    // The current text is split into lines to be extended; "ready" is dropped only where the
    // caller asks for it.
    if (!text.isEmpty() && !(ready_counts_as_empty && text == QLatin1String("ready")))
        present = text.split(QLatin1Char('\n'));
    const auto lines = window_texts::play_display_lines(present, info);
    // No result means the line adds nothing, and the box keeps its text and scroll position.
    if (!lines) return;
    // Engine texts go in as plain text: a "<" in an info string is shown, never read as markup.
    QScrollBar* bar = nullptr;
    if (browser) {
        browser->setPlainText(lines->join(QLatin1Char('\n')));
        bar = browser->verticalScrollBar();
    } else {
        plain->setPlainText(lines->join(QLatin1Char('\n')));
        bar = plain->verticalScrollBar();
    }
    // Scrolling to the maximum keeps the newest line in view.
    bar->setValue(bar->maximum());
}

void MainWindow::show_analysis_info(const EngineInfo& info) {
    if (info.depth && *info.depth == 1 && info.multipv == 1) {
        _analysis_pvs.clear();
        _analysis_strings = _analysis_strings.mid(std::max(0, int(_analysis_strings.size()) - window_texts::kAnalysisStringsShown));
    }
    if (info.string && !info.string->isEmpty()) {
        _analysis_strings << *info.string;
        // Beyond 30 texts only the latest 30 are kept.
        if (_analysis_strings.size() > window_texts::kAnalysisStringsKept)
            _analysis_strings = _analysis_strings.mid(_analysis_strings.size() - window_texts::kAnalysisStringsKept);
        redraw_analysis();
    }
    if (!info.pv) return;
    // A late line of a position the engine has already left does not fit the analysed board.
    if (!window_texts::analysis_line_fits(info, analysed_position())) return;
    // Each MultiPV number keeps only its latest line, replacing the one before.
    _analysis_pvs[static_cast<int>(info.multipv)] = info;
    redraw_analysis();
}

chess::Board MainWindow::analysed_position() const {
    // The analysis board, when the controller has one, wins over the game board.
    return controller->analysis_board() ? *controller->analysis_board() : controller->board();
}

void MainWindow::redraw_analysis() {
    engine_info_box->setHtml(window_texts::analysis_html(_analysis_pvs, controller->analysis_multipv(),
                                                         _analysis_strings, analysed_position(), engine1_font_pt,
                                                         theme::get(QStringLiteral("green"))));
}

// Links read "ana:k:i" for move i of line k; a click plays only while analysing, for a stored line
// with moves and an index inside it.
void MainWindow::on_analysis_anchor(const QString& link) {
    if (!controller->analysing()) return;
    const auto anchor = window_texts::parse_analysis_anchor(link);
    if (!anchor) return;
    const auto it = _analysis_pvs.find(anchor->first);
    if (it == _analysis_pvs.end() || !it->second.pv) return;
    const QStringList& pv = *it->second.pv;
    if (anchor->second < 0 || anchor->second >= pv.size()) return;
    // Moves 0 through i are played, so clicking the third move plays three moves.
    play_analysis_line(pv.mid(0, anchor->second + 1));
}

void MainWindow::play_analysis_line(const QStringList& moves) {
    // The stored lines are dropped first, since they belong to the position being left.
    _analysis_pvs.clear();
    controller->play_analysis_line(analysed_position(), moves);
}
