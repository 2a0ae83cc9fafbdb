// The database browser as the main window runs it: on the current database,
// on a PGN file's scratch database, after Open and New, and the browser's
// requests to open and analyse stored games.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "analysis/database_support.h"
#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/database_files.h"
#include "chess_gui/analysis/dialogs/analyze_dialog.h"
#include "chess_gui/analysis/dialogs/database_model.h"
#include "chess_gui/analysis/dialogs/database_view.h"
#include "chess_gui/db_manager.h"
#include "chess_gui/main_window.h"
#include "isolated_dirs.h"
#include "real_engine.h"
#include "scripted_prompts.h"

using analysis::AnalysisDatabase;
using analysis::AnalyzeDialog;
using analysis::DatabaseView;
using analysis::GameId;

namespace {

// Three games, of which the third, 1. e5, is illegal for White. Each import therefore stores 2 and
// skips 1, as "game 3".
const QByteArray TWO_GAMES = "[White \"Alpha\"]\n[Black \"Beta\"]\n[Date \"2024.05.06\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n\n"
                             "[White \"Gamma\"]\n[Black \"Delta\"]\n\n1. d4 d5 *\n\n[White \"Bad\"]\n\n1. e5 *\n";

// w is declared after dirs, files and prompts, so it is built only once the directories are
// redirected.
class MainWindowDatabaseTest : public ::testing::Test {
protected:
    IsolatedDirs dirs;
    QTemporaryDir files;
    ScriptedPrompts prompts;
    MainWindow w;
    // What each browser showed when it ran: its database and its row count.
    QList<std::pair<QString, int>> browsed;
    // Called with each browser the window runs; by default only noted.
    std::function<void(DatabaseView&)> in_browser;
    // Any dialog other than a browser is rejected unless a test sets its own handler.
    std::function<int(QDialog&)> other_dialog = [](QDialog&) { return int(QDialog::Rejected); };

    MainWindowDatabaseTest() {
        w.set_prompts(&prompts);
        // Replaces running dialogs. A DatabaseView is recorded and handed to in_browser, then
        // counted as accepted without running its own loop. Every other dialog goes to
        // other_dialog.
        w.run_dialog = [this](QDialog& dialog) {
            if (auto* view = qobject_cast<DatabaseView*>(&dialog)) {
                browsed.append({view->db_path(), view->model()->rowCount()});
                if (in_browser) in_browser(*view);
                return int(QDialog::Accepted);
            }
            return other_dialog(dialog);
        };
    }
    QString write(const QString& name, const QByteArray& text) { return dbtest::write_file(files, name, text); }
    // The view must be shown for visualRect to have geometry. Each Ctrl-click on column 0 adds its
    // row to the selection instead of replacing it.
    static void select_rows(DatabaseView& view, std::initializer_list<int> rows) {
        view.show();
        for (int row : rows)
            QTest::mouseClick(view.table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              view.table->visualRect(view.model()->index(row, 0)).center());
    }
};

TEST_F(MainWindowDatabaseTest, BrowsingAPgnFileImportsItOnceUntilTheFileChanges) {
    EXPECT_TRUE(w.actions["Browse database..."]->isEnabled());
    EXPECT_TRUE(w.actions["Browse PGN file (read-only)..."]->isEnabled());
    const QString pgn = write("two.pgn", TWO_GAMES);
    prompts.file_answers = QStringList{pgn};
    w.on_browse_pgn_file();
    // Game 3 is the one skipped and is listed with its reason.
    EXPECT_EQ(prompts.last_box(), "Browse PGN|Stored 2; skipped 1.\n\nSkipped:\n  \u2022 game 3: 1. e5: illegal move");
    ASSERT_EQ(browsed.size(), 1);
    const QString scratch = browsed[0].first;
    // The browser ran on the scratch store for this PGN, and that store becomes the current
    // database.
    EXPECT_EQ(scratch, analysis::scratch_database_path(pgn));
    EXPECT_EQ(browsed[0].second, 2);
    EXPECT_EQ(db_manager::instance().current(), scratch);

    // A second browse of the unchanged file reuses the scratch database as it is.
    AnalysisDatabase(scratch).delete_game(AnalysisDatabase(scratch).list_games().front().game_id);
    const int boxes = prompts.shown.size();
    prompts.file_answers = QStringList{pgn};
    w.on_browse_pgn_file();
    // The only new prompt is the file chooser. No import box appears because nothing was imported.
    EXPECT_EQ(prompts.shown.size(), boxes + 1) << "only the chooser";
    EXPECT_EQ(browsed[1], std::make_pair(scratch, 1));

    QFile touched(pgn);
    touched.open(QIODevice::ReadWrite);
    // A modification time 120 s ahead gives a new store and a full import again (2 rows).
    touched.setFileTime(QDateTime::currentDateTime().addSecs(120), QFileDevice::FileModificationTime);
    touched.close();
    prompts.file_answers = QStringList{pgn};
    w.on_browse_pgn_file();
    ASSERT_EQ(browsed.size(), 3);
    EXPECT_NE(browsed[2].first, scratch);
    EXPECT_EQ(browsed[2].second, 2);

    prompts.file_answers = QStringList{files.filePath("missing.pgn")};
    w.on_browse_pgn_file();
    // A missing file gives an error box, and no browser runs, so browsed stays at 3.
    EXPECT_TRUE(prompts.last_box().startsWith("Browse PGN|Could not open PGN:\n")) << prompts.last_box().toStdString();
    EXPECT_EQ(browsed.size(), 3);
}

// Browse PGN names each skipped game and numbers the games as the file does,
// also after a skipped one; games without tags carry the opening the reference
// names, so the browser's ECO filter finds them.
TEST_F(MainWindowDatabaseTest, BrowsePgnNumbersGamesAsTheFileDoesAndItsEcoFilterFindsUntaggedGames) {
    const dbtest::OpeningTable table;
    // Game 1 has no tags, game 2 (1. d5) is illegal and skipped, game 3 has no tags, and game 4
    // carries its own ECO tag. The stored games keep their file numbers 1, 3 and 4.
    prompts.file_answers = QStringList{write("untagged.pgn", "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 *\n\n"
                                                              "1. d5 *\n\n"
                                                              "1. d4 Nf6 2. c4 g6 3. Nc3 d5 4. cxd5 *\n\n"
                                                              "[ECO \"B99\"]\n\n1. e4 e5 *\n")};
    QStringList rows, c_rows, d_rows;
    // Joins column 0 (the game number) and column 6 (the ECO code) of each row and sorts them, so
    // the view's row order does not matter.
    auto shown = [](DatabaseView& view) {
        QStringList out;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            out << view.model()->index(row, 0).data().toString() + " " + view.model()->index(row, 6).data().toString();
        out.sort();
        return out;
    };
    // Reads the rows unfiltered, then with the filter "C7", then with "d". Each filter replaces
    // the previous one when Apply is clicked.
    in_browser = [&](DatabaseView& view) {
        rows = shown(view);
        view.eco_edit->setText("C7");
        view.apply_button->click();
        c_rows = shown(view);
        // The lowercase "d" still finds D80, so the filter ignores case.
        view.eco_edit->setText("d");
        view.apply_button->click();
        d_rows = shown(view);
    };
    w.on_browse_pgn_file();
    EXPECT_EQ(prompts.last_box(), QString::fromUtf8("Browse PGN|Stored 3; skipped 1.\n\nSkipped:\n"
                                                    "  \u2022 game 2: 1. d5: illegal move"));
    // The untagged games get the ECO codes the opening table gives them. Game 4 keeps the B99 from
    // its tag even though its moves are those of game 1's opening.
    EXPECT_EQ(rows, (QStringList{"1 C70", "3 D80", "4 B99"}));
    EXPECT_EQ(c_rows, QStringList{"1 C70"});
    EXPECT_EQ(d_rows, QStringList{"3 D80"});
}

TEST_F(MainWindowDatabaseTest, ACancelledFirstBrowseLeavesNoScratchDatabaseSoTheNextOneImportsAgain) {
    const QString pgn = write("two.pgn", TWO_GAMES);
    const QString before = db_manager::instance().current();
    bool progress_shown = false;
    // Notes whether the progress window was visible, then cancels it at the first event processing
    // during the browse.
    QTimer::singleShot(0, &w, [this, &progress_shown] {
        if (auto* progress = w.findChild<QProgressDialog*>()) {
            progress_shown = progress->isVisible();
            progress->cancel();
        }
    });
    prompts.file_answers = QStringList{pgn};
    w.on_browse_pgn_file();
    EXPECT_TRUE(progress_shown);
    // One game was stored before the cancel, and the box says nothing was kept.
    EXPECT_EQ(prompts.last_box(), "Browse PGN|Cancelled. Stored 1; skipped 0.\n"
                                  "Nothing was kept: browsing the file again reads all of it.");
    EXPECT_TRUE(browsed.isEmpty());
    // No store is left behind and the current database is unchanged, so the next browse reads the
    // whole file.
    EXPECT_FALSE(QFileInfo::exists(analysis::scratch_database_path(pgn)));
    EXPECT_EQ(db_manager::instance().current(), before);

    prompts.file_answers = QStringList{pgn};
    w.on_browse_pgn_file();
    EXPECT_EQ(prompts.last_box(), "Browse PGN|Stored 2; skipped 1.\n\nSkipped:\n  \u2022 game 3: 1. e5: illegal move");
    ASSERT_EQ(browsed.size(), 1);
    // The second browse imports fully and opens the browser on the store with 2 rows.
    EXPECT_EQ(browsed[0], std::make_pair(analysis::scratch_database_path(pgn), 2));
}

// The program's own database is made on first use; a database the user chose
// and that is gone since is not made again: its windows say it is gone.
TEST_F(MainWindowDatabaseTest, OnlyTheProgramsOwnDatabaseIsMadeWhenItsWindowsFindItMissing) {
    const QString own = db_manager::default_database_path();
    ASSERT_FALSE(QFileInfo::exists(own));
    db_manager::instance().set_current(own);
    w.on_browse_database();
    // Opening the browser created the program's own database as a valid file.
    EXPECT_TRUE(AnalysisDatabase::is_valid_database(own));
    ASSERT_EQ(browsed.size(), 1);
    EXPECT_EQ(browsed[0].first, own);

    // gone never existed and is not the program's own path, so each of the three windows must
    // refuse it with the same box.
    const QString gone = files.filePath("gone.db");
    db_manager::instance().set_current(gone);
    const QString box = "Database error|The database file " + gone + " no longer exists.";
    w.on_browse_database();
    EXPECT_EQ(prompts.last_box(), box);
    // Cleared between windows so each comparison sees only that window's box.
    prompts.shown.clear();
    w.on_players();
    EXPECT_EQ(prompts.last_box(), box);
    prompts.shown.clear();
    w.on_compare_modes();
    EXPECT_EQ(prompts.last_box(), box);
    // None of the three windows created the chosen file.
    EXPECT_FALSE(QFileInfo::exists(gone));
}

TEST_F(MainWindowDatabaseTest, OpenAndNewContinueIntoTheBrowserAndAnAnalysedGameIsListed) {
    const QString other = files.filePath("other.db");
    AnalysisDatabase::create_database(other);
    prompts.file_answers = QStringList{other};
    w.on_open_database();
    ASSERT_EQ(browsed.size(), 1);
    // Open continues straight into the browser on the chosen database, which shows 0 rows.
    EXPECT_EQ(browsed[0], std::make_pair(other, 0));

    // A finished analysis is stored in the current database, which is now other.
    w.on_analysed_game_ready(dbtest::analysed_game(dbtest::SCHOLARS_MATE), std::nullopt);
    w.on_browse_database();
    ASSERT_EQ(browsed.size(), 2);
    // The browser now shows the analysed game as its single row.
    EXPECT_EQ(browsed[1], std::make_pair(other, 1));
    EXPECT_TRUE(AnalysisDatabase(other).list_games().front().is_analyzed);

    prompts.file_answers = QStringList{files.filePath("made")};
    // A chooser answer without an extension gets .db added, and the new, empty database is browsed
    // at once.
    w.on_new_database();
    ASSERT_EQ(browsed.size(), 3);
    EXPECT_EQ(browsed[2], std::make_pair(files.filePath("made.db"), 0));
}

TEST_F(MainWindowDatabaseTest, TheBrowsersRequestsOpenAndAnalyseOverIt) {
    const QString path = files.filePath("games.db");
    std::vector<GameId> ids;
    {
        AnalysisDatabase db(path);
        // The two games imported from TWO_GAMES (the third is skipped), followed by the analysed
        // game's id, so ids[0] is the first imported game.
        ids = db.import_pgn_file(write("two.pgn", TWO_GAMES)).new_ids;
        ids.push_back(db.insert_measurement(dbtest::analysed_game(dbtest::SCHOLARS_MATE)));
    }
    db_manager::instance().set_current(path);
    // A second window whose engine path names a file that was never written.
    MainWindow no_engine(files.filePath("no-engine"));
    no_engine.set_prompts(&prompts);
    // Shares the fixture's dialog handler, so browsed, in_browser and other_dialog apply to this
    // window too.
    no_engine.run_dialog = w.run_dialog;

    QList<QDialog*> over_browser;
    QStringList titles;
    // Records each dialog's parent and title. In an analyse dialog it clicks Run, then returns
    // Rejected.
    other_dialog = [&](QDialog& dialog) {
        over_browser.append(qobject_cast<QDialog*>(dialog.parentWidget()));
        titles << dialog.windowTitle();
        if (auto* analyse = qobject_cast<AnalyzeDialog*>(&dialog)) analyse->run_button->click();
        return int(QDialog::Rejected);
    };
    DatabaseView* seen = nullptr;
    in_browser = [&](DatabaseView& view) {
        seen = &view;
        EXPECT_TRUE(view.open_selected_button->isEnabled());
        EXPECT_TRUE(view.analyze_button->isEnabled());
        EXPECT_TRUE(view.view_moves_button->isEnabled());
        // Row 0 is the analysed game because the list shows the newest first.
        select_rows(view, {0});
        view.open_selected();  // the analysed game, newest first
        view.table->clearSelection();
        // Rows 1 and 2 are the two imported games, hence a batch of 2.
        select_rows(view, {1, 2});
        view.analyze_selected();
        // Deletes the game and then asks to open it, so the open must fail with a box.
        AnalysisDatabase(path).delete_game(ids[0]);
        emit view.game_open_requested(ids[0]);
    };
    no_engine.on_browse_database();
    ASSERT_TRUE(seen);
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[0], QString::fromUtf8("Game Strength \u2014 Anderssen vs Kieseritzky"));
    EXPECT_EQ(titles[1], QString::fromUtf8("Batch analyse \u2014 2 games"));
    // Both the game view and the batch dialog were parented to the browser.
    EXPECT_EQ(over_browser, (QList<QDialog*>{seen, seen}));
    // The batch's completion box comes just before the failed open's box.
    EXPECT_EQ(prompts.shown[prompts.shown.size() - 2].title, "Batch analysis complete");
    EXPECT_EQ(prompts.last_box(), QString("Open game|No game with id=%1").arg(ids[0]));
    // The game view ran as a modal dialog through run_dialog, so no view stays open on the window.
    EXPECT_EQ(no_engine.open_game_views.size(), 0) << "views over the browser are modal";
}

TEST_F(MainWindowDatabaseTest, AnAnalysisAskedForByTheBrowserWritesItsRowAndRefreshesIt) {
    const QString engine = answering_marovant();
    // Skipped when no answering engine path is found.
    if (engine.isEmpty()) GTEST_SKIP() << "the built engine does not answer";
    const QString path = files.filePath("games.db");
    GameId id = 0;
    {
        AnalysisDatabase db(path);
        id = db.import_pgn_file(write("one.pgn", "[White \"Alpha\"]\n[Black \"Beta\"]\n\n1. e4 e5 2. Nf3 *\n"))
                 .new_ids.front();
    }
    db_manager::instance().set_current(path);
    MainWindow real(engine);
    real.set_prompts(&prompts);
    real.run_dialog = w.run_dialog;
    QStringList titles;
    // Sets a short fixed-depth analysis (depth 3, 16 hash, 1 thread), clicks Run, then runs the
    // dialog's own loop and returns its result.
    other_dialog = [&](QDialog& dialog) {
        titles << dialog.windowTitle();
        auto* analyse = qobject_cast<AnalyzeDialog*>(&dialog);
        if (!analyse) return int(QDialog::Rejected);
        analyse->fixed_depth_radio->setChecked(true);
        analyse->depth_spin->setValue(3);
        analyse->hash_spin->setValue(16);
        analyse->threads_spin->setValue(1);
        analyse->run_button->click();
        return dialog.exec();
    };
    QString status_after;
    int rows_after = -1;
    in_browser = [&](DatabaseView& view) {
        // Before the analysis, the single row is not analysed.
        EXPECT_EQ(view.model()->game_summary_at(0)->is_analyzed, false);
        select_rows(view, {0});
        view.analyze_selected();
        rows_after = view.model()->rowCount();
        // Column 1 holds the status text read after the analysis has finished.
        status_after = view.model()->data(view.model()->index(0, 1)).toString();
    };
    real.on_browse_database();
    EXPECT_EQ(rows_after, 1);
    EXPECT_EQ(status_after, "Analyzed");
    // The analysis wrote a header for the game.
    EXPECT_TRUE(AnalysisDatabase(path).get_game_header(id).has_value());
    ASSERT_EQ(titles.size(), 2) << prompts.last_box().toStdString();
    // The first dialog is the analyse dialog. The second is the game view opened for the analysed
    // game.
    EXPECT_EQ(titles[1], QString::fromUtf8("Game Strength \u2014 Alpha vs Beta"));
}

}  // namespace
