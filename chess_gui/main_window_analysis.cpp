// The Analysis menu: analysing a game into the current analysis database, the
// database files (open, new, rename, import, merge, duplicates, main database,
// position index) and the demo game.
#include "chess_gui/dialog_folders.h"
#include "chess_gui/main_window.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/arena_log_importer.h"
#include "chess_gui/analysis/calculations.h"
#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/database_browse.h"
#include "chess_gui/analysis/database_files.h"
#include "chess_gui/analysis/demo_log.h"
#include "chess_gui/analysis/dialogs/analyze_dialog.h"
#include "chess_gui/analysis/dialogs/game_view.h"
#include "chess_gui/analysis/dialogs/moves_view.h"
#include "chess_gui/analysis/dialogs/work_progress.h"
#include "chess_gui/game_controller.h"
#include "chess_gui/i18n.h"
#include "chess_gui/layout_prefs.h"
#include "chess_gui/db_manager.h"
#include "chess_gui/paths.h"
#include "chess_gui/ui_prompts.h"
#include "chess_gui/widget_utils.h"

using analysis::AnalysisDatabase;
using analysis::GameId;
using analysis::Measurement;
using analysis::MissingFile;
using analysis::WorkProgress;

namespace {

// Qt file-dialog filter syntax: entries are separated by ";;", and each is a label followed by its
// glob patterns in parentheses.
const char* const DB_FILTER = "MAROVANT database (*.db);;All files (*)";
const char* const PGN_FILTER = "PGN games (*.pgn);;All files (*)";
// Row cap passed to list_games when a merge gathers the source's game ids; only the ids that call
// returns are copied.
constexpr int MERGE_LIST_LIMIT = 1000000;

// QString::fromStdString reads the bytes as UTF-8, so engine and database error texts keep their
// non-ASCII characters.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Each action below reads the current path anew from the db_manager singleton, so a switch made by
// open, new, rename or PGN browsing is what the next action works on.
QString current_database() { return db_manager::instance().current(); }

// The window around a game view: it keeps its size and the view's splitters
// for the next one, whichever way it closes.
class GameViewDialog : public QDialog {
public:
    // WA_DeleteOnClose frees the dialog once it closes, so a non-modal view needs no owner to
    // delete it. The minimum size is fitted from 1100x700, and the stored geometry for
    // GAME_VIEW_SCREEN is then restored over the default.
    explicit GameViewDialog(QWidget* parent) : QDialog(parent) {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
        setMinimumSize(fitting_window_size(this, {1100, 700}));
        layout_prefs::restore_window(analysis::GAME_VIEW_SCREEN, this, true);
    }
    // QDialog routes accept, reject and the window's close button through done(), so this one
    // place stores the layout however the window ends.
    void done(int result) override {
        if (!stored_) {
            stored_ = true;
            if (view) view->persist_layout();
            layout_prefs::save_window(analysis::GAME_VIEW_SCREEN, this);
        }
        QDialog::done(result);
    }
    // A QPointer turns null once the view is destroyed, so done() calls persist_layout only on a
    // view that still exists.
    QPointer<analysis::GameView> view;

private:
    // Set on the first done() call, so later calls go straight to QDialog::done without saving the
    // layout a second time.
    bool stored_ = false;
};

}  // namespace

// An unset engine path falls back to an executable in the application's own directory.
QString MainWindow::analyse_dialog_engine() const {
    if (!engine_path.isEmpty()) return engine_path;
    return paths::app_dir() + "/marovant";
}

// Unlike the stored-game variants, this dialog gets no database path and no game id. Each
// measurement it emits is handed to on_analysed_game_ready, together with the start FEN of its
// run.
void MainWindow::on_analyze_game() {
    analysis::AnalyzeDialog dialog(analyse_dialog_engine(), this, QString(), std::nullopt, std::nullopt, &prompts());
    // The lambda holds the stack dialog by reference. That works because run_modal_dialog blocks
    // until the dialog closes, and Qt drops the connection when the dialog is destroyed.
    connect(&dialog, &analysis::AnalyzeDialog::measurement_ready, this,
            [this, &dialog](const Measurement& m) { on_analysed_game_ready(m, dialog.run_start_fen()); });
    run_modal_dialog(dialog);
}

// A failed save does not stop the view: the warning is shown, and the game still opens, with no
// database id.
void MainWindow::on_analysed_game_ready(const Measurement& m, const std::optional<std::string>& start_fen) {
    std::optional<GameId> id;
    try {
        AnalysisDatabase db(current_database());
        id = db.insert_measurement(m, start_fen);
    } catch (const std::exception& e) {
        prompts().warning(this, "Database", "Game analyzed but could not be saved:\n" + q(e.what()));
    }
    // id stays empty when insert_measurement threw, so the view is not tied to any database row.
    open_game_view(m, id);
}

// Both players' standing in the current database; a failure gives neither, and a side
// without a player's name has none. A database that does not exist yet is not made by
// looking into it.
static std::pair<std::optional<analysis::PlayerStats>, std::optional<analysis::PlayerStats>> players_stats(
    const Measurement& m) {
    if (!QFileInfo(current_database()).isFile()) return {};
    try {
        AnalysisDatabase db(current_database());
        auto standing = [&db](const std::string& name) -> std::optional<analysis::PlayerStats> {
            if (!analysis::names_a_player(name)) return std::nullopt;
            return db.player_aggregation(name);
        };
        return {standing(m.white), standing(m.black)};
    } catch (const std::exception&) {
        // Any failure, even one met only while looking up the second name, leaves both sides
        // without standing.
        return {};
    }
}

void MainWindow::open_game_view(const Measurement& m, std::optional<std::int64_t> db_game_id,
                                const QString& title_suffix, QWidget* parent, bool modal) {
    // Parented to the browser when one is given, so it sits over that window; otherwise it is
    // parented to the main window.
    auto* host = new GameViewDialog(parent ? parent : this);
    // For example, white "A", black "B" and the suffix " (demo)" give "Game Strength — A vs B
    // (demo)".
    host->setWindowTitle(QString::fromUtf8("Game Strength \u2014 %1 vs %2%3").arg(q(m.white), q(m.black), title_suffix));
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    // The panels side by side may need more than the window's usual floor:
    // the window follows what they need, so the splitters never cut their
    // texts, and keeps its floor in both directions (a strut for each).
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    // A strut on a vertical layout sets its minimum width, and one on a horizontal layout sets its
    // minimum height. That is why the width strut goes here and the height strut goes on the row.
    layout->addStrut(host->minimumWidth());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStrut(host->minimumHeight());
    layout->addLayout(row);
    auto* view = new analysis::GameView(host, &prompts());
    row->addWidget(view);
    // Handed to the host so that done() can save the view's splitters.
    host->view = view;
    // The moves table runs modally over the owner the view passes in, and only if its load
    // succeeds.
    view->open_moves_table = [this](QWidget* owner, const QString& db_path, GameId id) {
        analysis::MovesView table(db_path, id, owner, prompts());
        if (table.load()) run_modal_dialog(table);
    };
    // host is passed along so that, once analysis starts, a minimised or maximised game window is
    // restored.
    connect(view, &analysis::GameView::analyse_position_requested, this,
            [this, host](const QString& fen) { on_analyse_position_from_view(fen, host); });
    // players_stats opens its own database connection. If that fails, the view still opens, with
    // no standing for either side.
    const auto [white_stats, black_stats] = players_stats(m);
    // Only with a row id does the view also receive the current database path and that id.
    if (db_game_id)
        view->set_measurement(m, white_stats, black_stats, current_database(), *db_game_id);
    else
        view->set_measurement(m, white_stats, black_stats);
    // A modal view blocks here until it closes and frees itself. A non-modal one is kept in
    // open_game_views and shown, and this call returns at once.
    if (modal) {
        run_modal_dialog(*host);
        return;
    }
    open_game_views.append(host);
    host->show();
}

// The shipped demo log, shown as it is: nothing is stored.
void MainWindow::on_view_demo() {
    // Candidates are tried in order; the first one that is a regular file is used, and the warning
    // lists every path that was tried.
    const QStringList candidates = analysis::demo_log_candidates();
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [](const QString& path) { return QFileInfo(path).isFile(); });
    if (found == candidates.end()) {
        prompts().warning(this, "Demo unavailable",
                          QString("The demo game (%1) was not found. Looked in:\n").arg(analysis::DEMO_GAME_TITLE) +
                              candidates.join("\n"));
        return;
    }
    Measurement m;
    try {
        // The log is read with ANALYSIS_ENGINE_RATING as its rating argument. Any read error
        // aborts before a window opens.
        m = analysis::read_arena_log_file(*found, analysis::ANALYSIS_ENGINE_RATING);
    } catch (const std::exception& e) {
        prompts().critical(this, "Demo failed", q(e.what()));
        return;
    }
    open_game_view(m, std::nullopt, " (demo)");
}

// Puts a FEN from a game view on the main board, starts analysis there if none is running, and
// then brings the main window forward.
void MainWindow::on_analyse_position_from_view(const QString& fen, QWidget* view_window) {
    GameController& c = *controller;
    // Nothing changes while a game is active; the user is told to stop it first.
    if (c.game_active()) {
        prompts().information(this, "Analyse", i18n::tr("stop_game_first"));
        return;
    }
    if (!c.set_analysis_position(fen)) {
        prompts().warning(this, "Analyse", "Could not load that position for analysis.");
        return;
    }
    // An analysis that is already running is left running. Only when none is running is one
    // started, under the engine name given here.
    if (!c.analysing()) {
        c.start_analysis(QStringLiteral("PeSTO"));
        // start_analysis can fail silently, so analysing() is checked again. On failure the button
        // is unchecked, so it does not claim that analysis is running.
        if (c.analysing())
            start_analysis_display();
        else
            analyse_button->setChecked(false);  // the controller's failure text stays in the move label
    }
    // A minimised or maximised view window is returned to normal size before the main window is
    // raised and activated.
    if (view_window && (view_window->isMinimized() || view_window->isMaximized())) view_window->showNormal();
    raise();
    activateWindow();
}

void MainWindow::on_import_pgn_to_database() {
    const QString path = open_file_of_kind(prompts(), this, "Import PGN to database", dialog_folders::kPgn, PGN_FILTER);
    if (path.isEmpty()) return;
    analysis::PgnImportResult result;
    // Progress is reported in the kib unit, not as a count of games.
    WorkProgress progress(this, QString::fromUtf8("Importing games\u2026"), WorkProgress::Unit::kib);
    try {
        // With current_database_missing_rule, only the default database may be created here. Any
        // other missing path throws and is shown as an import failure.
        AnalysisDatabase db(current_database(), current_database_missing_rule());
        result = db.import_pgn_file(path, progress.callback());
    } catch (const std::exception& e) {
        // The progress window is closed before each message box, so it is not left sitting over
        // it.
        progress.close();
        prompts().critical(this, "Import failed", q(e.what()));
        return;
    }
    progress.close();
    QString text = analysis::import_report(result);
    // The hint about running an analysis is added only when at least one game was stored.
    if (!result.new_ids.empty())
        text += QString("\n\nThe stored games appear in Analysis \u2192 Browse database... with status \"Imported\". "
                        "Select one and click %1 to run.")
                    .arg(analysis::ANALYZE_BUTTON);
    prompts().information(this, "Import complete", text);
}

void MainWindow::on_open_database() {
    const QString path = prompts().open_file(this, "Open database",
                                             db_manager::instance().starting_dir_for_picker(), DB_FILTER);
    if (path.isEmpty()) return;
    // The file is validated before the switch, so a file that fails is never made current; on
    // success, the browser opens on it.
    if (!AnalysisDatabase::is_valid_database(path)) {
        prompts().critical(this, "Open database", "Not a valid database file:\n" + path);
        return;
    }
    db_manager::instance().set_current(path);
    on_browse_database();
}

void MainWindow::on_new_database() {
    QString path = prompts().save_file(this, "New database", db_manager::instance().starting_dir_for_picker(),
                                       DB_FILTER);
    if (path.isEmpty()) return;
    // with_db_suffix is applied to the chosen name before anything is created.
    path = analysis::with_db_suffix(path);
    try {
        // If creation throws, the current database stays as it was.
        AnalysisDatabase::create_database(path);
    } catch (const std::exception& e) {
        prompts().critical(this, "New database", "Could not create database:\n" + q(e.what()));
        return;
    }
    db_manager::instance().set_current(path);
    on_browse_database();
}

void MainWindow::on_rename_database() {
    const QString old_path = current_database();
    const QFileInfo old_info(old_path);
    // When no file exists at the current path, for example a default database not made yet, there
    // is nothing to rename.
    if (!old_info.isFile()) {
        prompts().information(this, "Rename database", "No active database to rename.");
        return;
    }
    const std::optional<QString> answer =
        prompts().get_text(this, "Rename database", "New name (without .db extension):", old_info.completeBaseName());
    if (!answer) return;
    const QString name = answer->trimmed();
    // An empty or unchanged name returns without a message. The comparison is exact, so a change
    // of letter case alone goes ahead.
    if (name.isEmpty() || name == old_info.completeBaseName()) return;
    if (!analysis::is_allowed_file_name(name)) {
        prompts().warning(this, "Rename database", "Name contains characters that aren't allowed in a filename.");
        return;
    }
    // The file stays in its folder with ".db" appended: "games" for /x/old.db gives /x/games.db.
    const QString new_path = old_info.dir().filePath(name + ".db");
    try {
        analysis::rename_database(old_path, new_path);
    } catch (const analysis::ValueError& e) {
        prompts().warning(this, "Rename database",
                          QString("A file named '%1' already exists in this folder.").arg(q(e.what())));
        return;
    } catch (const std::exception& e) {
        prompts().critical(this, "Rename database",
                           "Rename failed: " + q(e.what()) + "\n\nThe original file is still in place.");
        return;
    }
    db_manager::DbManager& manager = db_manager::instance();
    const std::optional<QString> main = manager.main();
    // If the renamed file was pinned as main, the pin follows it to the new path; then the new
    // path is made current.
    if (main && analysis::same_database_file(*main, old_path)) manager.set_main(new_path);
    manager.set_current(new_path);
    prompts().information(this, "Rename database",
                          "Renamed to:\n" + name + ".db\n\nThe active database now points at the new file.");
}

void MainWindow::on_merge_database() {
    const QString source = prompts().open_file(this, "Merge from database",
                                               db_manager::instance().starting_dir_for_picker(), DB_FILTER);
    if (source.isEmpty()) return;
    const QString target = current_database();
    // Merging a database into itself silently does nothing.
    if (analysis::same_database_file(source, target)) return;
    if (!AnalysisDatabase::is_valid_database(source)) {
        prompts().critical(this, "Merge", "Not a valid database.");
        return;
    }
    analysis::CopyGamesResult result;
    WorkProgress progress(this, QString::fromUtf8("Copying games\u2026"));
    try {
        // The source is opened with Refuse, so a source file that is missing is never created by
        // the merge.
        AnalysisDatabase db(source, MissingFile::Refuse);
        std::vector<GameId> ids;
        for (const analysis::GameSummary& game : db.list_games({}, MERGE_LIST_LIMIT)) ids.push_back(game.game_id);
        // The target is opened with the current database's missing rule, so only the default
        // database can be created as a merge target.
        result = db.copy_games_to(target, ids, true, progress.callback(), current_database_missing_rule());
    } catch (const std::exception& e) {
        progress.close();
        prompts().critical(this, "Merge", q(e.what()));
        return;
    }
    progress.close();
    // A cancelled merge still reports the counts reached so far, with marked_cancelled adding its
    // mark.
    prompts().information(this, "Merge complete",
                          analysis::marked_cancelled(result.cancelled,
                                                     QString("Copied %1 game(s) from %2.\nSkipped %3 duplicate(s).")
                                                         .arg(result.copied)
                                                         .arg(QFileInfo(source).fileName())
                                                         .arg(result.skipped_duplicates)));
}

void MainWindow::on_find_duplicates() {
    std::vector<std::vector<GameId>> groups;
    try {
        AnalysisDatabase db(current_database(), current_database_missing_rule());
        // Hashes are backfilled first, so games stored without a duplicate hash still take part in
        // the search.
        db.backfill_dup_hashes();
        groups = db.find_duplicates();
    } catch (const std::exception& e) {
        prompts().critical(this, "Find duplicates", q(e.what()));
        return;
    }
    if (groups.empty()) {
        prompts().information(this, "Find duplicates", "No duplicates found.");
        return;
    }
    std::size_t extras = 0;
    // Each group keeps one copy: groups of 3 and 2 give 2 + 1 = 3 extras.
    for (const auto& group : groups) extras += group.size() - 1;
    const QString question = QString("Found %1 duplicate group(s) (%2 extra copies).\n\n"
                                     "Delete the extras (keep the lowest-id copy in each group)?")
                                 .arg(groups.size())
                                 .arg(extras);
    if (!prompts().question_default_no(this, "Find duplicates", question)) return;
    int deleted = 0;
    bool cancelled = false;
    WorkProgress progress(this, QString::fromUtf8("Deleting duplicates\u2026"));
    try {
        // Made or found by the search above: gone now, it stays gone.
        AnalysisDatabase db(current_database(), MissingFile::Refuse);
        const int total = static_cast<int>(extras);
        int done = 0;
        // Starting at index 1 keeps each group's first entry, which the question calls the
        // lowest-id copy.
        for (const auto& group : groups)
            for (std::size_t i = 1; i < group.size(); ++i) {
                try {
                    db.delete_game(group[i]);
                    ++deleted;
                } catch (const std::exception&) {
                    // one copy that will not go does not stop the others
                }
                // done counts failed deletions as well, so progress reaches total even when some
                // copies stay.
                ++done;
                if (analysis::progress_due(done, total)) progress.report(done, total);
            }
    } catch (const analysis::Cancelled&) {
        cancelled = true;
    } catch (const std::exception& e) {
        progress.close();
        prompts().critical(this, "Find duplicates", q(e.what()));
        return;
    }
    progress.close();
    prompts().information(this, "Find duplicates",
                          analysis::marked_cancelled(cancelled, QString("Deleted %1 duplicate game(s).").arg(deleted)));
}

void MainWindow::on_set_main_database() {
    const QString path = current_database();
    // The current path is pinned as it stands; the file is not checked here.
    db_manager::instance().set_main(path);
    prompts().information(this, "Main database",
                          "Pinned as main database:\n" + path + QString::fromUtf8(
                              "\n\nNew sessions and Open\u2026 will start here."));
}

void MainWindow::on_clear_main_database() {
    db_manager::instance().clear_main();
    prompts().information(this, "Main database",
                          "Main database cleared. Future sessions will open the last-used database.");
}

void MainWindow::on_rebuild_position_index() {
    WorkProgress progress(this, QString::fromUtf8("Indexing positions\u2026"));
    bool cancelled = false;
    analysis::ReindexResult result;
    try {
        AnalysisDatabase db(current_database(), current_database_missing_rule());
        result = db.reindex_all_positions(progress.callback());
    } catch (const analysis::Cancelled&) {
        cancelled = true;
    } catch (const std::exception& e) {
        progress.close();
        prompts().critical(this, "Rebuild index", q(e.what()));
        return;
    }
    progress.close();
    // When the reindex is cancelled, result is never assigned, so the counts are shown as "?".
    const QString games = cancelled ? "?" : QString::number(result.games_indexed);
    const QString positions = cancelled ? "?" : QString::number(result.positions_inserted);
    QString text = QString("Indexed %1 game(s), %2 positions.").arg(games, positions);
    // The Skipped line appears when the run was cancelled or when any game was skipped.
    if (cancelled || result.skipped != 0)
        text += "\nSkipped: " + (cancelled ? QString("?") : QString::number(result.skipped));
    prompts().information(this, "Position index", analysis::marked_cancelled(cancelled, text));
}
