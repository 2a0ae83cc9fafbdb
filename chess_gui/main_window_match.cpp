// Engine matches and round-robin tournaments in the main window: the Engine
// menu's two set-up entries, the Match panel with its score table or
// crosstable, the engine panels' captions and the notice of the saved games.
#include "chess_gui/dialog_folders.h"
#include "chess_gui/main_window.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>

#include "chess_gui/desktop_shell.h"
#include "chess_gui/dialogs/engine_match_dialog.h"
#include "chess_gui/dialogs/tournament_dialog.h"
#include "chess_gui/game_controller.h"
#include "chess_gui/match_panel.h"
#include "chess_gui/match_table_widget.h"
#include "chess_gui/panel_header.h"
#include "chess_gui/ui_prompts.h"

namespace {

// Qt file-dialog filter: the two entries are separated by ";;", with PGN files offered first and
// all files as the fallback.
const char* const PGN_FILTER = "PGN Files (*.pgn);;All Files (*)";

// An engine's label in the score line: the name it plays under, else its style.
QString engine_label(const QString& name, const QString& style) { return name.isEmpty() ? style : name; }

}  // namespace

// Each call adds its own connections, so calling this more than once would make every handler run
// several times per signal.
void MainWindow::connect_match_signals() {
    connect(controller, &GameController::match_updated, this, &MainWindow::on_match_updated);
    connect(controller, &GameController::engine_names_updated, this, &MainWindow::on_engine_names);
    connect(controller, &GameController::match_pgn_saved, this, &MainWindow::on_match_pgn_saved);
    connect(match_table, &MatchTableWidget::redraw_requested, this, &MainWindow::on_match_redraw);
}

// --- Engine menu -----------------------------------------------------------------------

void MainWindow::on_engine_match() {
    EngineMatchDialog dialog(engine_path, this, &prompts());
    // When run_dialog is set it runs the dialog in place of exec(); only an accepted dialog starts
    // a match.
    if ((run_dialog ? run_dialog(dialog) : dialog.exec()) != QDialog::Accepted) return;
    run_engine_match(dialog.get_settings());
}

void MainWindow::run_engine_match(const MatchSettings& settings) {
    // A match shows both engine panels, and the stored analysis lines, both boxes and the figures
    // are cleared first, so leftover analysis or game output does not mix with the match's own
    // engine output.
    engine2_panel->show();
    engine_info_box->clear();
    engine2_info_box->clear();
    _analysis_pvs.clear();
    analysis_controls->hide();
    reset_engine_figures();
    // The controller drops an earlier tournament's results, so the panel shows this match.
    controller->start_engine_match(settings);
}

void MainWindow::on_tournament() {
    TournamentDialog dialog(engine_path, this, &prompts());
    if ((run_dialog ? run_dialog(dialog) : dialog.exec()) != QDialog::Accepted) return;
    run_tournament(dialog.get_settings());
}

void MainWindow::run_tournament(const TournamentSettings& settings) {
    // Unlike a match, a tournament leaves the first engine box, the analysis lines and the
    // analysis controls as they are; only the second panel is shown and cleared.
    engine2_panel->show();
    engine2_info_box->clear();
    reset_engine_figures();
    controller->start_tournament(settings);
}

// --- Match panel -----------------------------------------------------------------------

void MainWindow::on_match_updated() { refresh_match_panel(true); }

// A redraw request from the table rebuilds the content but passes false, so it never brings a
// hidden panel into view.
void MainWindow::on_match_redraw() { refresh_match_panel(false); }

// may_show only decides whether the panel is shown after its content is rebuilt; an Unchanged
// choice returns before that, so the panel is neither redrawn nor shown.
void MainWindow::refresh_match_panel(bool may_show) {
    const GameController& c = *controller;
    // A running or finished tournament takes precedence over a match, so while tournament results
    // are stored the crosstable is chosen even if match results exist too.
    const match_panel::Choice choice = match_panel::choose(
        {c.match_active(), c.tournament_active(), !c.match_results().isEmpty(), !c.tournament_results().empty()});
    // This runs before the switch, so the stop button follows the running state even when the
    // content stays unchanged.
    stop_button->setEnabled(choice.stop_enabled);
    switch (choice.content) {
    case match_panel::Content::Crosstable:
        // The pairing index goes in as the count of finished pairings; the crosstable's title adds
        // one to it to name the pairing in play.
        match_table->setHtml(match_panel::crosstable_html(
            c.tournament_crosstable(), c.tournament_games_per_pairing(), c.tournament_pairing_idx(),
            c.tournament_pairings().size(), c.tournament_active(), match_table->font_size()));
        break;
    case match_panel::Content::ScoreTable: {
        const auto [score1, score2] = c.match_scores();
        // Each side is labelled by its engine name, falling back to its style when the name is
        // empty.
        match_table->update_results(c.match_results(), engine_label(c.match_engine1_name(), c.match_engine1_style()),
                                    engine_label(c.match_engine2_name(), c.match_engine2_style()), score1, score2,
                                    c.match_current_game(), c.match_total_games(), c.match_active());
        break;
    }
    case match_panel::Content::Unchanged:
        return;
    }
    if (may_show) match_panel->show();
}

void MainWindow::on_engine_names(const QString& white, const QString& black) {
    // An empty name falls back to the generic caption, so neither header is ever blank.
    engine1_header->setText(white.isEmpty() ? QStringLiteral("Engine 1") : white);
    engine2_header->setText(black.isEmpty() ? QStringLiteral("Engine 2") : black);
}

// --- The saved games -------------------------------------------------------------------

void MainWindow::on_match_pgn_saved(const QString& path) {
    const GameController& c = *controller;
    // Stored tournament results mark a tournament; the count then sums the games of every pairing,
    // e.g. three pairings of two games each give 6, and otherwise it is the number of match
    // results.
    const bool tournament = !c.tournament_results().empty();
    int count = c.match_results().size();
    if (tournament) {
        count = 0;
        for (const auto& pairing : c.tournament_results()) count += pairing.second.size();
    }
    const match_panel::Notice notice = match_panel::games_saved_notice(tournament, count, path);
    // choose returns the text of the pressed button, which is compared with the panel's button
    // constants; Close, or escaping, matches neither branch and does nothing.
    const QString pressed = prompts().choose(this, notice.title, notice.text, notice.buttons, notice.default_button,
                                             notice.escape_button);
    const QString kind = tournament ? QStringLiteral("Tournament") : QStringLiteral("Match");
    if (pressed == match_panel::OPEN_FOLDER_BUTTON) show_games_folder(path);
    else if (pressed == match_panel::SAVE_AS_BUTTON) save_games_copy(path, kind);
}

void MainWindow::save_games_copy(const QString& path, const QString& kind) {
    // The auto-saved file's name is offered as the default; an empty target means the save dialog
    // was cancelled.
    const QString target = save_file_of_kind(prompts(), this, QStringLiteral("Save %1 PGN").arg(kind), dialog_folders::kPgn,
                                             QFileInfo(path).fileName(), QString::fromLatin1(PGN_FILTER));
    if (target.isEmpty()) return;
    QString error;
    // On failure the copy's error text is shown after a fixed first line, and no confirmation
    // follows.
    if (!match_panel::copy_games_file(path, target, &error)) {
        prompts().warning(this, QStringLiteral("Save Failed"), QStringLiteral("Could not save PGN:\n") + error);
        return;
    }
    const QString ok = QStringLiteral("OK");
    // OK is both the default and the escape button, so only an explicit Open Folder press shows
    // the folder of the new copy.
    if (prompts().choose(this, QStringLiteral("Saved"), QStringLiteral("PGN saved to:\n") + QDir::toNativeSeparators(target),
                         {ok, match_panel::OPEN_FOLDER_BUTTON}, ok, ok) == match_panel::OPEN_FOLDER_BUTTON)
        show_games_folder(target);
}

void MainWindow::show_games_folder(const QString& path) {
    // The answer comes once the file manager has had its say; the window may be gone by then.
    desktop().show_in_folder(path, [window = QPointer<MainWindow>(this), path](bool shown) {
        // The warning names the containing folder, not the file, in the platform's separators.
        if (!shown && window)
            window->prompts().warning(window, QStringLiteral("Open Folder"),
                                      QStringLiteral("Could not open the folder:\n") +
                                          QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    });
}
