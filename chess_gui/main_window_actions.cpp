// Game, file and engine actions of the main window, and its reactions to the
// notation panel and the book panel.
#include "chess_gui/main_window.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

#include "chess_gui/board_widget.h"
#include "chess_gui/book_widget.h"
#include "chess_gui/controller_rules.h"
#include "chess_gui/dialog_folders.h"
#include "chess_gui/dialogs/engines_dialog.h"
#include "chess_gui/dialogs/new_game_dialog.h"
#include "chess_gui/dialogs/pgn_game_picker.h"
#include "chess_gui/engine_registry.h"
#include "chess_gui/game_controller.h"
#include "chess_gui/i18n.h"
#include "chess_gui/main_window_texts.h"
#include "chess_gui/move_list_widget.h"
#include "chess_gui/pgn_file_name.h"
#include "chess_gui/ui_prompts.h"

namespace {

// The filter for both the Open and the Save chooser; Qt separates filter entries with ";;", so
// "All Files" is offered as a second choice beside the PGN one.
const char* const PGN_FILTER = "PGN Files (*.pgn);;All Files (*)";

}  // namespace

// When `run_dialog` is set (tests set it), it answers for the dialog; otherwise QDialog::exec runs
// the dialog modally and its Accepted or Rejected code comes back unchanged.
int MainWindow::run_modal_dialog(QDialog& dialog) { return run_dialog ? run_dialog(dialog) : dialog.exec(); }

// The controller drops its match state and Stop is disabled, since nothing is left for it to stop;
// callers do this only after their dialog was accepted.
void MainWindow::end_match_state() {
    controller->end_match_state();
    stop_button->setEnabled(false);
}

// --- File menu -------------------------------------------------------------------------

void MainWindow::on_new_game() {
    // The dialog gets the same prompts object, so its own messages can be answered by tests as
    // well.
    NewGameDialog dialog(this, &prompts());
    // A cancelled dialog leaves everything as it was: the running match and the panels are touched
    // only after an accepted dialog.
    if (run_modal_dialog(dialog) != QDialog::Accepted) return;
    const NewGameSettings settings = dialog.get_settings();
    end_match_state();
    match_panel->hide();
    engine2_panel->hide();
    // Cleared first: a failing start of the new engine says so in the same panel.
    reset_engine_display();
    controller->new_game(settings);
    // After this line `flipped` equals "the player is Black": for example, flipped with a White
    // player gives true != false and flips back, while flipped with a Black player gives true ==
    // true and nothing happens.
    if (board_widget->flipped != (settings.player_color == chess::Color::Black)) board_widget->flip_board();
}

// Used before a new game starts and after a game of the open file was loaded.
void MainWindow::reset_engine_display() {
    show_engine1_notice(i18n::tr("ready"));
    reset_engine_figures();
}

void MainWindow::reset_engine_figures() {
    eval_label->setText(QStringLiteral("EVAL: --"));
    nodes_label->setText(QStringLiteral("NODES: --"));
    nps_label->setText(QStringLiteral("NPS: --"));
}

void MainWindow::after_game_loaded() {
    reset_engine_display();
    update_game_navigation();
}

// Any one of a game, a match or a tournament being active refuses; with none of them, the caller
// simply carries on.
bool MainWindow::refused_during_play(const QString& title) {
    const GameController& c = *controller;
    if (!c.game_active() && !c.match_active() && !c.tournament_active()) return false;
    prompts().information(this, title, i18n::tr("game_in_progress"));
    return true;
}

void MainWindow::on_open_pgn() {
    // Loading a game ends whatever is played, unsaved: the user ends it first.
    if (refused_during_play(QStringLiteral("Open PGN"))) return;
    const QString path = open_file_of_kind(prompts(), this, QStringLiteral("Open PGN File"), dialog_folders::kPgn,
                                           QString::fromLatin1(PGN_FILTER));
    if (!path.isEmpty()) open_pgn_file(path);
}

void MainWindow::open_pgn_file(const QString& path) {
    const QString title = QStringLiteral("Open PGN");
    // Checked again here because drops and recent files reach this method without going through
    // on_open_pgn.
    if (refused_during_play(title)) return;
    QString error;
    const QList<PgnIndexEntry> games = controller->scan_pgn_games(path, &error);
    // An empty list with error text means the file could not be read; an empty list without it
    // means the file was read but held no games.
    if (games.isEmpty()) {
        if (!error.isEmpty())
            prompts().warning(this, title, QStringLiteral("Could not read the PGN file:\n") + error);
        else
            prompts().warning(this, title, QStringLiteral("No games found in that PGN file."));
        return;
    }
    load_picked_game(games, QFileInfo(path).fileName(), title,
                     QStringLiteral("Could not read that game from the PGN file."), [this, &path](int index) {
                         // The file enters the recent list only after one of its games actually
                         // loaded; returning false lets load_picked_game show the failure text.
                         if (!controller->load_pgn(path, index)) return false;
                         remember_pgn_file(path);
                         return true;
                     });
}

void MainWindow::on_prev_game() {
    if (refused_during_play(QStringLiteral("Previous game in PGN"))) return;
    // The controller answers false when no game loads, for example at the file's first game; the
    // display then stays as it was.
    if (controller->prev_pgn_game()) after_game_loaded();
}

void MainWindow::on_next_game() {
    if (refused_during_play(QStringLiteral("Next game in PGN"))) return;
    if (controller->next_pgn_game()) after_game_loaded();
}

void MainWindow::on_pick_game() {
    // With no games of a file, nothing happens and nothing is said, and this is checked before the
    // refusal so no message appears when no file is open.
    if (controller->_pgn_games().isEmpty()) return;
    if (refused_during_play(QStringLiteral("Select game from PGN"))) return;
    PgnGamePicker picker(controller->_pgn_games(), QFileInfo(controller->_pgn_path()).fileName(),
                         controller->pgn_game_index(), this);
    if (run_modal_dialog(picker) != QDialog::Accepted) return;
    end_match_state();
    // A failed load still refreshes the navigation, but only a successful one clears the engine
    // display.
    if (controller->load_pgn_game(picker.selected_index)) after_game_loaded();
    else update_game_navigation();
}

void MainWindow::update_game_navigation() {
    // window_texts::game_navigation works out every flag and the counter text from the game count
    // and the zero-based index; the menu entries and the toolbar buttons share the same enabled
    // flags.
    const window_texts::GameNavigation nav =
        window_texts::game_navigation(controller->pgn_game_count(), controller->pgn_game_index());
    prev_game_action->setEnabled(nav.previous_enabled);
    next_game_action->setEnabled(nav.next_enabled);
    pick_game_action->setEnabled(nav.pick_enabled);
    // The toolbar's four game items are shown or hidden together.
    for (QAction* a : {prev_game_button, game_counter_button, next_game_button, game_nav_separator})
        a->setVisible(nav.toolbar_visible);
    prev_game_button->setEnabled(nav.previous_enabled);
    next_game_button->setEnabled(nav.next_enabled);
    game_counter_button->setText(nav.counter);
}

void MainWindow::on_save_pgn() {
    // A game its reading cut short would lose the skipped text for good once saved over its
    // file: the user decides, before choosing where.
    if (const std::optional<QString> question = controller->save_pgn_question()) {
        const QString save = QStringLiteral("Save"), cancel = QStringLiteral("Cancel");
        // Cancel is both the default and the escape answer, so any answer other than Save stops
        // here, before a file is chosen.
        if (prompts().choose(this, QStringLiteral("Save PGN"), *question, {save, cancel}, cancel, cancel,
                             QStringLiteral("warning")) != save)
            return;
    }
    // The chooser asks nothing about a file that exists: what is in it is asked below, once.
    const QString path = save_file_of_kind(prompts(), this, QStringLiteral("Save PGN File"), dialog_folders::kPgn,
                                           save_pgn_proposal(), QString::fromLatin1(PGN_FILTER),
                                           SaveChooser::Unconfirmed);
    if (path.isEmpty()) return;
    const QString file_name = QFileInfo(path).fileName();
    const PgnSaveTarget target = controller->pgn_save_target(path);
    // WholeFile stays the mode when the chosen file holds no text.
    PgnSaveMode mode = PgnSaveMode::WholeFile;
    if (target.holds_text) {
        const pgn_texts::SaveOntoQuestion question = pgn_texts::save_onto_question(file_name, target);
        QStringList buttons;
        for (const pgn_texts::SaveChoice& choice : question.choices) buttons << choice.button;
        // The last of the question's buttons is taken as its Cancel.
        const QString cancel = buttons.last();
        const QString answer = prompts().choose(this, QStringLiteral("Save PGN"), question.text, buttons,
                                                question.default_button, cancel, QStringLiteral("question"));
        if (answer == cancel) return;
        // The mode becomes that of the choice whose button text matches the answer.
        for (const pgn_texts::SaveChoice& choice : question.choices)
            if (choice.button == answer) mode = choice.mode;
    }
    QString error;
    if (!controller->save_pgn(path, &error, mode)) {
        QString text = QStringLiteral("Could not save PGN:\n") + error;
        // Only when the target already held text does the message add that the file is unchanged.
        if (target.holds_text)
            text += QStringLiteral("\n\n\u201C%1\u201D is as it was before.").arg(file_name);
        prompts().warning(this, QStringLiteral("Save PGN"), text);
        return;
    }
    const int count = controller->pgn_game_count();
    // The index is zero-based, hence the +1: with 3 games and index 1 the label reads "Saved:
    // games.pgn, game 2 of 3"; with a count of 1 or 0 it reads "Saved: games.pgn".
    move_label->setText(count > 1 ? QStringLiteral("Saved: %1, game %2 of %3")
                                        .arg(file_name)
                                        .arg(controller->pgn_game_index() + 1)
                                        .arg(count)
                                  : QStringLiteral("Saved: ") + file_name);
    remember_pgn_file(path);
    update_game_navigation();  // the game is now game N of the file it was saved into
}

QString MainWindow::save_pgn_proposal() const {
    // A game read from a file proposes that file; a pasted or played one has none of its own.
    const auto& tree = controller->pgn_game();
    // Without a game tree, an empty path is passed, so the proposal comes from the save headers
    // alone.
    return pgn_file_name::proposal(tree ? controller->_pgn_path() : QString(), controller->save_headers());
}

// --- Game menu -------------------------------------------------------------------------

void MainWindow::on_pause() {
    controller->toggle_pause();
    // The button's text and the board's input both follow the pause state that was just toggled.
    show_pause_state();
    update_board_input();
}

void MainWindow::on_play_from_here() {
    // Only a running game refuses here; a match or tournament is ended further down by
    // end_match_state.
    if (controller->game_active()) {
        prompts().information(this, QStringLiteral("Play from here"), i18n::tr("game_in_progress"));
        return;
    }
    // A position set up against the rules can be shown and analysed, not played.
    if (const std::uint32_t status = controller->board().status(); status != chess::StatusValid) {
        prompts().information(this, QStringLiteral("Play from here"),
                              QStringLiteral("This position is not legal (") +
                                  QString::fromStdString(chess::status_text(status)) +
                                  QStringLiteral("), so it cannot be played."));
        return;
    }
    NewGameDialog dialog(this, &prompts());
    dialog.setWindowTitle(QStringLiteral("Play from here"));
    if (run_modal_dialog(dialog) != QDialog::Accepted) return;
    const NewGameSettings settings = dialog.get_settings();
    end_match_state();
    match_panel->hide();
    // Unlike on_new_game, neither engine2_panel is hidden nor are the status figures reset here.
    show_engine1_notice(i18n::tr("ready"));  // before: a failing engine start says so here
    controller->play_from_here(settings);
    if (board_widget->flipped != (settings.player_color == chess::Color::Black)) board_widget->flip_board();
}

void MainWindow::on_takeback() { controller->takeback(); }

void MainWindow::on_resign() {
    const GameController& c = *controller;
    if (!c.game_active()) return;
    if (!prompts().question(this, QStringLiteral("Resign"), i18n::tr("resign_confirm"))) return;
    // A second question is not asked: the confirmed resignation of an engine game becomes
    // on_stop_match.
    if (c.engine_vs_engine() || c.match_active() || c.tournament_active()) {
        // Nobody at the board can resign an engine game: the match ends as Stop ends it.
        on_stop_match();
        return;
    }
    // The colour passed to resign is the one opposite the player's colour.
    controller->resign(c.player_color() == chess::Color::White ? chess::Color::Black : chess::Color::White);
}

void MainWindow::on_continue_game() {
    // continue_refusal gives the reason text when the game cannot be continued, and then nothing
    // else happens.
    if (const auto refusal = controller->continue_refusal()) {
        prompts().information(this, QStringLiteral("Continue"), *refusal);
        return;
    }
    controller->continue_game(rules::kContinueBonusMs);
    move_label->setText(QStringLiteral("Game continued (+5 min)"));
}

void MainWindow::on_toggle_analysis() {
    GameController& c = *controller;
    if (c.analysing()) {
        c.stop_analysis();
        // Stopping clears the stored principal variations, hides the MultiPV controls and gives
        // the board input back.
        analyse_button->setChecked(false);
        _analysis_pvs.clear();
        show_engine1_notice(i18n::tr("analysis_stopped"));
        move_label->setText(i18n::tr("analysis_off"));
        analysis_controls->hide();
        update_board_input();
        return;
    }
    if (c.game_active()) {
        prompts().information(this, QStringLiteral("Analyse"), i18n::tr("stop_game_first"));
        // The button is unchecked again so it does not show analysis as running after the refusal.
        analyse_button->setChecked(false);
        return;
    }
    c.start_analysis(QStringLiteral("PeSTO"));
    // Success is read back from analysing(), since start_analysis reports nothing itself.
    if (!c.analysing()) {
        analyse_button->setChecked(false);  // the controller's failure text stays in the move label
        return;
    }
    start_analysis_display();
}

void MainWindow::start_analysis_display() {
    analyse_button->setChecked(true);
    show_engine1_notice(i18n::tr("analysis_starting"));
    move_label->setText(i18n::tr("analysing"));
    analysis_controls->show();
    update_board_input();
}

// --- Book panel ------------------------------------------------------------------------

void MainWindow::on_toggle_book() {
    // The panel's current visibility decides the direction: a hidden panel is shown, a shown one
    // is hidden.
    const bool show = book_panel->isHidden();
    book_panel->setVisible(show);
    // A panel that is shown again gets twice its minimum height, taken from the other panels of
    // the column.
    if (show) give_panel_height(book_panel, 2 * book_panel->minimumHeight());
    book_button->setChecked(show);
    // The menu entry may not exist, so it is checked only when present.
    if (book_menu_action) book_menu_action->setChecked(show);
    // The book looks up the current board only when the panel is being shown.
    if (show) book_widget->update_position(controller->board());
}

void MainWindow::on_book_move(const QString& uci) {
    // parse_uci gives an empty optional for text it cannot read as a move, and then nothing is
    // played.
    if (const auto move = controller->board().parse_uci(uci.toStdString())) controller->human_move(*move);
}

// --- Engine menu -----------------------------------------------------------------------

void MainWindow::on_stop_match() {
    controller->stop_match();
    stop_button->setEnabled(false);
    engine2_panel->hide();
    // The status bar message clears itself after 5000 ms, that is five seconds.
    statusBar()->showMessage(i18n::tr("match_stopped"), 5000);
}

void MainWindow::on_select_engine() {
    // Engine programs carry no file extension here, so every file is offered.
    const QString path = open_file_of_kind(prompts(), this, i18n::tr("select_engine"), dialog_folders::kEngine,
                                           QStringLiteral("All Files (*)"), engine_path);
    if (path.isEmpty()) return;
    engine_path = path;
    controller->set_engine_path(path);
    const QString name = QFileInfo(path).fileName();
    setWindowTitle(QString::fromUtf8("MAROVANT \u2014 ") + name);
    statusBar()->showMessage(QStringLiteral("Engine: ") + name, 5000);
    // The engine is added to the registry only after the controller and the window title were
    // switched to it.
    engine_registry::register_engine(path);
}

void MainWindow::on_registered_engines() {
    EnginesDialog dialog(this, &prompts());
    run_modal_dialog(dialog);
}

// --- Notation panel --------------------------------------------------------------------

void MainWindow::on_notation_ply_clicked(int ply) {
    // Clicks on the notation are ignored while a game is played; otherwise the board moves to that
    // ply and the list's highlight follows it.
    if (controller->game_active()) return;
    controller->navigate_to_ply(ply);
    move_list->set_current_ply(ply);
}

void MainWindow::on_flat_annotation(int ply, const QString& comment, const std::set<int>& nags) {
    controller->set_annotation(ply, comment, nags);
}

void MainWindow::on_tree_annotation(chess::GameNode* node) {
    // Saving writes the record, so a main-line annotation is copied into it; variations live in the tree only.
    if (const auto ply = controller->mainline_ply_of_node(node))
        controller->set_annotation(*ply, QString::fromStdString(node->comment), node->nags);
}
