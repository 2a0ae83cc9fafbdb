// The database browser from the Analysis menu: browsing the current database
// or a PGN file (through its scratch database), and the browser's requests to
// open a stored game, to analyse one or several and to show a game's moves.
#include "chess_gui/dialog_folders.h"
#include "chess_gui/main_window.h"

#include <QDialog>
#include <QFileInfo>

#include <optional>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/database_browse.h"
#include "chess_gui/analysis/database_files.h"
#include "chess_gui/analysis/dialogs/analyze_dialog.h"
#include "chess_gui/analysis/dialogs/database_view.h"
#include "chess_gui/analysis/dialogs/work_progress.h"
#include "chess_gui/db_manager.h"
#include "chess_gui/ui_prompts.h"

using analysis::AnalysisDatabase;
using analysis::DatabaseView;
using analysis::GameId;
using analysis::Measurement;

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// Only the default database path may be created when missing. Any other current path is refused,
// so a user file that was moved or deleted is not recreated empty.
analysis::MissingFile MainWindow::current_database_missing_rule() {
    return analysis::same_database_file(db_manager::instance().current(), db_manager::default_database_path())
               ? analysis::MissingFile::Create
               : analysis::MissingFile::Refuse;
}

bool MainWindow::make_default_database_if_missing() {
    const QString path = db_manager::instance().current();
    // Returns true when nothing needs making: the file exists, or it is not the default and will
    // not be created, in which case a later open reports it missing.
    if (QFileInfo(path).isFile() || current_database_missing_rule() == analysis::MissingFile::Refuse) return true;
    try {
        AnalysisDatabase::create_database(path);
    } catch (const std::exception& e) {
        prompts().critical(this, "Database error", "Could not create database:\n" + q(e.what()));
        return false;
    }
    return true;
}

void MainWindow::on_browse_database() {
    // The browser is not opened if the default database could not be created.
    if (!make_default_database_if_missing()) return;
    DatabaseView view(db_manager::instance().current(), this, &prompts());
    run_database_view(view);
}

void MainWindow::run_database_view(DatabaseView& view) {
    // The lambdas hold the view by reference; they rely on run_modal_dialog blocking until the
    // view closes.
    connect(&view, &DatabaseView::game_open_requested, this, [this, &view](GameId id) { on_open_stored_game(id, &view); });
    connect(&view, &DatabaseView::game_analyze_requested, this,
            [this, &view](GameId id) { on_analyze_stored_game(id, &view); });
    connect(&view, &DatabaseView::games_analyze_batch_requested, this,
            [this, &view](const QList<GameId>& ids) { on_analyze_stored_games(ids, &view); });
    connect(&view, &DatabaseView::game_view_moves_requested, this, [this, &view](GameId id) { show_game_moves(id, &view); });
    // The served flags tell the view which of its requests the main window answers: opening a
    // game, analysing, and viewing moves.
    analysis::ServedRequests served;
    served.open_game = true;
    served.analyze = true;
    served.view_moves = true;
    view.set_served(served);
    run_modal_dialog(view);
}

void MainWindow::on_browse_pgn_file() {
    const QString pgn = open_file_of_kind(prompts(), this, "Browse PGN", dialog_folders::kPgn,
                                          "PGN files (*.pgn);;All files (*)");
    if (pgn.isEmpty()) return;
    analysis::ScratchDatabase scratch;
    // Only a first browse imports, so the window comes with the first report:
    // reopening a scratch database is quick and shows none.
    std::optional<analysis::WorkProgress> progress;
    // The progress window is created lazily, on the first report the import sends.
    const auto report = [&](int done, int total) {
        if (!progress) progress.emplace(this, q("Importing games\u2026"), analysis::WorkProgress::Unit::kib);
        progress->report(done, total);
    };
    try {
        scratch = analysis::open_scratch_database(pgn, report);
    } catch (const std::exception& e) {
        // Resetting the optional destroys the progress window before the message box appears.
        progress.reset();
        prompts().critical(this, "Browse PGN", "Could not open PGN:\n" + q(e.what()));
        return;
    }
    progress.reset();
    if (scratch.import.cancelled) {
        // The games read so far went with the scratch database.
        prompts().information(this, "Browse PGN",
                              analysis::import_report(scratch.import) +
                                  "\nNothing was kept: browsing the file again reads all of it.");
        return;
    }
    // The import report is shown only after a fresh import that has something to report.
    if (scratch.imported && analysis::import_has_news(scratch.import))
        prompts().information(this, "Browse PGN", analysis::import_report(scratch.import));
    // The scratch database becomes the current one, so the browser, and every action it triggers,
    // works on it.
    db_manager::instance().set_current(scratch.path);
    on_browse_database();
}

void MainWindow::on_open_stored_game(GameId id, QWidget* browser) {
    Measurement m;
    try {
        // Opened with Refuse, so a stored game is read only from a file that already exists.
        AnalysisDatabase db(db_manager::instance().current(), analysis::MissingFile::Refuse);
        m = db.get_game(id);
    } catch (const std::exception& e) {
        prompts().critical(browser ? browser : this, "Open game", q(e.what()));
        return;
    }
    // The view is modal exactly when a browser is given, since that browser is itself running
    // modally.
    open_game_view(m, id, QString(), browser, browser != nullptr);
}

void MainWindow::on_analyze_stored_game(GameId id, DatabaseView* browser) {
    // The dialog writes the result into the game's row itself.
    analysis::AnalyzeDialog dialog(analyse_dialog_engine(), browser, db_manager::instance().current(), id,
                                   std::nullopt, &prompts());
    if (!dialog.load()) return;
    std::optional<Measurement> reported;
    connect(&dialog, &analysis::AnalyzeDialog::measurement_ready, this,
            [&reported](const Measurement& m) { reported = m; });
    run_modal_dialog(dialog);
    // Refreshed after the dialog closes, so the browser shows what the analysis wrote into the
    // game's row.
    browser->refresh();
    if (reported) open_game_view(*reported, id, QString(), browser, true);
}

void MainWindow::on_analyze_stored_games(const QList<GameId>& ids, DatabaseView* browser) {
    // Batch form: no single id, only the list of selected ids.
    analysis::AnalyzeDialog dialog(analyse_dialog_engine(), browser, db_manager::instance().current(), std::nullopt,
                                   ids, &prompts());
    if (!dialog.load()) return;
    run_modal_dialog(dialog);
    browser->refresh();
}
