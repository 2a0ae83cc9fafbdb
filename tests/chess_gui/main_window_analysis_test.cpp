// The Analysis menu's database actions on scratch databases, with scripted
// answers: rename, merge, duplicates, the index rebuild and the scratch store.
#include <gtest/gtest.h>

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <optional>

#include "analysis/database_support.h"
#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/database_files.h"
#include "chess_gui/analysis/demo_log.h"
#include "chess_gui/db_manager.h"
#include "chess_gui/main_window.h"
#include "isolated_dirs.h"
#include "scripted_prompts.h"

using analysis::AnalysisDatabase;

namespace {

// One PGN game with White, Black and Date tags and four plies. Importing it more than once gives
// identical games, which the duplicate tests and the merge skip count depend on.
const QByteArray ONE_GAME = "[White \"Alpha\"]\n[Black \"Beta\"]\n[Date \"2024.05.06\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n";

// Each test gets redirected program directories, a separate temporary folder for its databases and
// PGN files, and scripted prompts that answer choosers and questions and record every box. Members
// are built in declaration order, so dirs exists before anything else here is made.
class MainWindowAnalysisTest : public ::testing::Test {
protected:
    IsolatedDirs dirs;
    QTemporaryDir files;
    ScriptedPrompts prompts;

    // Writes text into the test's own temporary folder and returns the full path of the file.
    QString write(const QString& name, const QByteArray& text) { return dbtest::write_file(files, name, text); }
    // Builds a database at files/name that holds `copies` identical copies of ONE_GAME. For
    // example, database_with("dups.db", 3) writes dups.db.pgn and imports it three times, which
    // gives one duplicate group with two extra copies.
    QString database_with(const QString& name, int copies) {
        const QString path = files.filePath(name);
        // The database object is destroyed when this function returns, so the window later opens
        // the file on its own.
        AnalysisDatabase db(path);
        const QString pgn = write(name + ".pgn", ONE_GAME);
        // Each pass imports the same file again, so the game count equals `copies`, and zero
        // copies leaves the database without games.
        for (int i = 0; i < copies; ++i) db.import_pgn_file(pgn);
        return path;
    }
    // Runs `action` with Cancel pressed in the first progress window it shows;
    // the window's text when it came, or nothing when none came.
    static std::optional<QString> cancelling_at_once(QWidget& owner, const std::function<void()>& action) {
        // Stays empty unless a progress dialog was found when the timer fired, which is how "no
        // window came" is told apart.
        std::optional<QString> label;
        // The zero-delay timer fires at the first event processing after it is queued. For an
        // action that shows a progress window, that happens inside action(), while the window is
        // up.
        QTimer::singleShot(0, &owner, [&owner, &label] {
            // findChild searches owner's children, so this only sees a progress window parented to
            // the main window.
            if (auto* progress = owner.findChild<QProgressDialog*>()) {
                label = progress->labelText();
                // Cancel is pressed before any work is reported, so the expected results below are
                // those of stopping after the first game.
                progress->cancel();
            }
        });
        action();
        return label;
    }
};

// ONE_GAME followed by two other games. Against a database that already holds ONE_GAME, a merge of
// these copies 2 and skips 1.
const QByteArray THREE_GAMES = ONE_GAME + "\n[White \"C\"]\n[Black \"D\"]\n\n1. d4 d5 *\n\n"
                                          "[White \"E\"]\n[Black \"F\"]\n\n1. c4 c5 *\n";

// Three renames run in order on one window: a name with ':' is refused, a name whose side file
// already exists is refused, and a padded name succeeds.
TEST_F(MainWindowAnalysisTest, RenameRefusesBadNamesAndMovesSideFilesAndTheMainPin) {
    const QString path = database_with("old.db", 1);
    // Both the current database and the main pin point at the old file, so a successful rename has
    // to move both.
    db_manager::instance().set_current(path);
    db_manager::instance().set_main(path);
    MainWindow w;
    w.set_prompts(&prompts);

    // The first scripted text answer goes to the rename prompt.
    prompts.text_answers = QStringList{"bad:name"};
    w.on_rename_database();
    EXPECT_EQ(prompts.last_box(), "Rename database|Name contains characters that aren't allowed in a filename.");

    // Only the -wal side file named taken exists, not taken.db itself, so the check must cover
    // side files too. The temporary QFile closes at the end of the statement.
    QFile(files.filePath("taken.db-wal")).open(QIODevice::WriteOnly);
    prompts.text_answers = QStringList{"taken"};
    w.on_rename_database();
    EXPECT_EQ(prompts.last_box(), "Rename database|A file named 'taken.db-wal' already exists in this folder.");
    // A refused rename leaves the old file where it was.
    EXPECT_TRUE(QFileInfo::exists(path));

    // Opening in Append mode creates the old database's -wal side file without truncating an
    // existing one, so the rename has a side file to carry along.
    QFile(path + "-wal").open(QIODevice::Append);
    // The surrounding spaces are trimmed and .db is added, so " fresh " becomes fresh.db, as
    // checked below.
    prompts.text_answers = QStringList{" fresh "};
    w.on_rename_database();
    const QString renamed = files.filePath("fresh.db");
    EXPECT_EQ(prompts.last_box(),
              "Rename database|Renamed to:\nfresh.db\n\nThe active database now points at the new file.");
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(AnalysisDatabase::is_valid_database(renamed));
    EXPECT_EQ(db_manager::instance().current(), renamed);
    EXPECT_EQ(db_manager::instance().main().value_or(""), renamed);
    // The moved file still opens and holds its single game.
    EXPECT_EQ(AnalysisDatabase(renamed).count_games(), 1);
}

// Choosing the current database as the source of a merge does nothing. Choosing other, which holds
// ONE_GAME plus two new games, copies 2 and skips 1, so current goes from 1 game to 3.
TEST_F(MainWindowAnalysisTest, MergeSkipsDuplicatesAndIgnoresItself) {
    const QString current = database_with("current.db", 1);
    const QString other = files.filePath("other.db");
    {
        AnalysisDatabase db(other);
        db.import_pgn_file(write("other.pgn", ONE_GAME + "\n[White \"C\"]\n[Black \"D\"]\n\n1. d4 d5 *\n\n"
                                              "[White \"E\"]\n[Black \"F\"]\n\n1. c4 c5 *\n"));
    }
    db_manager::instance().set_current(current);
    MainWindow w;
    w.set_prompts(&prompts);
    prompts.file_answers = QStringList{current};
    w.on_merge_database();
    // Merging a database into itself shows no box at all.
    EXPECT_TRUE(prompts.last_box().isEmpty());
    prompts.file_answers = QStringList{other};
    w.on_merge_database();
    EXPECT_EQ(prompts.last_box(), "Merge complete|Copied 2 game(s) from other.db.\nSkipped 1 duplicate(s).");
    EXPECT_EQ(AnalysisDatabase(current).count_games(), 3);
}

// Three identical copies form one group with two extras. After a yes, only the copy with the
// lowest id remains.
TEST_F(MainWindowAnalysisTest, FindDuplicatesKeepsTheLowestIdAfterAYes) {
    const QString path = database_with("dups.db", 3);
    db_manager::instance().set_current(path);
    // Ordered by "id ASC", so before[0] is the lowest id, the copy that must survive.
    const auto before = AnalysisDatabase(path).list_games({}, 0, 0, "id ASC");
    MainWindow w;
    w.set_prompts(&prompts);
    // Answers yes to the deletion question.
    prompts.yes = true;
    w.on_find_duplicates();
    // At least two boxes are expected: the question and the result.
    ASSERT_GE(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown[0].text, "Found 1 duplicate group(s) (2 extra copies).\n\n"
                                     "Delete the extras (keep the lowest-id copy in each group)?");
    // The question's default button is No, so just pressing Enter does not delete.
    EXPECT_EQ(prompts.shown[0].default_button, "No");
    EXPECT_EQ(prompts.last_box(), "Find duplicates|Deleted 2 duplicate game(s).");
    const auto after = AnalysisDatabase(path).list_games();
    ASSERT_EQ(after.size(), 1u);
    // The only game left is the one with the lowest id taken before the deletion.
    EXPECT_EQ(after[0].game_id, before[0].game_id);
}

// A cancelled rebuild reports '?' in place of every count in its closing box.
TEST_F(MainWindowAnalysisTest, CancellingTheIndexRebuildReportsQuestionMarks) {
    db_manager::instance().set_current(database_with("index.db", 1));
    MainWindow w;
    w.set_prompts(&prompts);
    // Cancels the progress window at the first event processing, which happens once the rebuild
    // shows that window.
    QTimer::singleShot(0, &w, [&w] {
        if (auto* progress = w.findChild<QProgressDialog*>()) progress->cancel();
    });
    w.on_rebuild_position_index();
    EXPECT_EQ(prompts.last_box(), "Position index|Cancelled. Indexed ? game(s), ? positions.\nSkipped: ?");
}

// The program's own database does not exist before its first use: an import
// makes it. A game without moves is skipped without a word, one that cannot be
// read is skipped with its reason, one whose reading skipped text is stored in
// part and named, and one read whole despite a fault is imported with its fault.
TEST_F(MainWindowAnalysisTest, ImportTellsSkippedGamesFromGamesImportedWithAnErrorAndMakesTheProgramsOwnDatabase) {
    // Under IsolatedDirs, the default path lies in the scratch folder and must not exist yet, so
    // this test sees the first-use creation.
    const QString own = db_manager::default_database_path();
    ASSERT_FALSE(QFileInfo::exists(own));
    db_manager::instance().set_current(own);
    MainWindow w;
    w.set_prompts(&prompts);
    // Five games: A has tags but no moves (skipped silently), B has an open comment (stored whole
    // with an error), C is clean, D opens with 1. e5 (skipped with its reason), and E has the
    // illegal 2. Ke3 (stored in part). That gives stored 3 (B, C, E) and skipped 2 (A, D), with
    // only D listed by name.
    prompts.file_answers = QStringList{write("mixed.pgn", "[Event \"A\"]\n[White \"Tags\"]\n[Black \"Only\"]\n\n"
                                                          "[Event \"B\"]\n\n1. e4 e5 {left open 2. Nf3 *\n\n"
                                                          "[Event \"C\"]\n\n1. d4 d5 *\n\n"
                                                          "[Event \"D\"]\n\n1. e5 *\n\n"
                                                          "[Event \"E\"]\n\n1. c4 e5 2. Ke3 Nc6 *\n")};
    w.on_import_pgn_to_database();
    EXPECT_EQ(prompts.last_box().toStdString(),
              "Import complete|Stored 3, of which 1 in part; skipped 2.\n\n"
              "Skipped:\n  \u2022 game 4: 1. e5: illegal move\n\n"
              "Stored in part:\n  \u2022 game 5: read with an error: \u201C2. Ke3: illegal move\u201D; the reading "
              "skipped the rest of that line of play, which is not stored\n\n"
              "Stored whole despite an error:\n  \u2022 game 2: unterminated comment\n\n"
              "The stored games appear in Analysis \u2192 Browse database... with status \"Imported\". "
              "Select one and click Analyze / Re-analyze... to run.");
    // MissingFile::Refuse means this check cannot create the file itself, so the count proves the
    // import made it.
    EXPECT_EQ(AnalysisDatabase(own, analysis::MissingFile::Refuse).count_games(), 3);
}

// A current database whose file was removed is made again by none of the
// actions on it: each says the file is gone in its own failure box.
TEST_F(MainWindowAnalysisTest, ActionsOnARemovedCurrentDatabaseSayItIsGoneAndMakeNoFile) {
    // Both databases start with one game. gone is then deleted before each case.
    const QString gone = database_with("gone.db", 1);
    const QString other = database_with("other.db", 1);
    const QString pgn = write("more.pgn", THREE_GAMES);
    // The main file and every side file SQLite can leave beside it. All are deleted before each
    // case and checked absent after it.
    const QStringList gone_files{gone, gone + "-wal", gone + "-shm", gone + "-journal"};
    db_manager::instance().set_current(gone);
    MainWindow w;
    w.set_prompts(&prompts);
    // Each case names a menu entry, what the file chooser answers, and the title of the failure
    // box that entry must show.
    const struct Case {
        const char* entry;
        QStringList chosen;  // what the file chooser answers
        QString title;
    } cases[] = {
        {"Import PGN to current...", {pgn}, "Import failed"},
        {"Merge other database in...", {other}, "Merge"},
        {"Find duplicates", {}, "Find duplicates"},
        {"Rebuild position index", {}, "Rebuild index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Deleting again before each case makes sure a file recreated by an earlier case cannot
        // hide a later one.
        for (const QString& file : gone_files) QFile::remove(file);
        prompts.file_answers = c.chosen;
        // Triggers the action the menu holds under that text, which is the same path a click
        // takes.
        w.actions[c.entry]->trigger();
        EXPECT_EQ(prompts.last_box().toStdString(),
                  (c.title + "|The database file " + gone + " no longer exists.").toStdString());
        // No case may leave the database or any of its side files behind.
        for (const QString& file : gone_files) EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    }
    // The merge case read nothing into or out of the source: it still holds its single game.
    EXPECT_EQ(AnalysisDatabase(other, analysis::MissingFile::Refuse).count_games(), 1) << "the source is untouched";
}

// Each long action shows its progress window at once; Cancel stops it after
// the game in hand and its closing box says so, with what was done.
TEST_F(MainWindowAnalysisTest, CancelledDatabaseWorkKeepsWhatWasDoneAndSaysSo) {
    // An empty database that exists, unlike the missing one in the previous test.
    const QString games = files.filePath("games.db");
    AnalysisDatabase::create_database(games);
    db_manager::instance().set_current(games);
    MainWindow w;
    w.set_prompts(&prompts);

    prompts.file_answers = QStringList{write("three.pgn", THREE_GAMES)};
    // The import stops after its first game, so 1 game is stored and the closing box starts with
    // "Cancelled.".
    EXPECT_EQ(cancelling_at_once(w, [&w] { w.on_import_pgn_to_database(); }).value_or("none"),
              QString::fromUtf8("Importing games\u2026"));
    EXPECT_TRUE(prompts.last_box().startsWith("Import complete|Cancelled. Stored 1; skipped 0.\n\nThe stored games"))
        << prompts.last_box().toStdString();
    EXPECT_EQ(AnalysisDatabase(games).count_games(), 1);
    // A raw SQLite connection. integrity_check answers "ok" only when the file is sound after the
    // interrupted writes.
    SQLite::Database raw = dbtest::raw(games);
    EXPECT_EQ(dbtest::text_of(raw, "PRAGMA integrity_check"), "ok");

    const QString other = files.filePath("other.db");
    // other holds the same three games. Its first game matches the one already stored in games.db.
    AnalysisDatabase(other).import_pgn_file(write("other.pgn", THREE_GAMES));
    prompts.file_answers = QStringList{other};
    EXPECT_EQ(cancelling_at_once(w, [&w] { w.on_merge_database(); }).value_or("none"),
              QString::fromUtf8("Copying games\u2026"));
    // The first game met is the duplicate, so it is counted as skipped before the cancel takes
    // effect, and nothing is copied. games.db keeps 1 game.
    EXPECT_EQ(prompts.last_box(), "Merge complete|Cancelled. Copied 0 game(s) from other.db.\nSkipped 1 duplicate(s).");
    EXPECT_EQ(AnalysisDatabase(games).count_games(), 1);

    // Switches to a fresh database with three copies, which has two extras to delete.
    db_manager::instance().set_current(database_with("dups.db", 3));
    prompts.yes = true;
    EXPECT_EQ(cancelling_at_once(w, [&w] { w.on_find_duplicates(); }).value_or("none"),
              QString::fromUtf8("Deleting duplicates\u2026"));
    // One deletion happens before the cancel is seen, so 3 − 1 = 2 games remain.
    EXPECT_EQ(prompts.last_box(), "Find duplicates|Cancelled. Deleted 1 duplicate game(s).");
    EXPECT_EQ(AnalysisDatabase(db_manager::instance().current()).count_games(), 2);
    SQLite::Database after_deletions = dbtest::raw(db_manager::instance().current());
    EXPECT_EQ(dbtest::text_of(after_deletions, "PRAGMA integrity_check"), "ok");
}

// demo_log_candidates gives two places: the resource fixture folder, then the source tree's tests
// fixture folder. The cases cover neither, each one, and an empty file in the first.
TEST_F(MainWindowAnalysisTest, TheDemoIsShownFromEitherFolderAndNeverStored) {
    // The demo log shipped in the source tree, copied into a candidate place for the cases that
    // need a readable one.
    const QString shipped = QStringLiteral(MAROVANT_SOURCE_DIR "/chess_gui/analysis/fixtures/") + analysis::DEMO_LOG_NAME;
    const QStringList looked_in = analysis::demo_log_candidates();
    ASSERT_EQ(looked_in.size(), 2);
    EXPECT_TRUE(looked_in[0].startsWith(paths::resource_dir() + "/chess_gui/analysis/fixtures/"));
    EXPECT_TRUE(looked_in[1].startsWith(paths::source_dir() + "/tests/analysis/fixtures/"));
    const struct Case {
        // The position in looked_in where the log is placed, or −1 for nowhere.
        int placed_in;  // index into looked_in, -1 for nowhere
        bool broken;
        QString box;  // "title|text" of the box, empty when the view opens
    } cases[] = {
        {-1, false, "Demo unavailable|The demo game (Fischer vs Larsen, Portoroz 1958) was not found. Looked in:\n" +
                        looked_in.join("\n")},
        {0, false, ""},
        {1, false, ""},
        {0, true, "Demo failed|Empty log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placed_in);
        // Both candidates are removed first, so only this case's placement counts.
        for (const QString& path : looked_in) QFile::remove(path);
        if (c.placed_in >= 0) {
            const QString target = looked_in[c.placed_in];
            // The candidate's folder does not exist under the redirected directories, so it is
            // made first.
            QDir().mkpath(QFileInfo(target).path());
            if (c.broken)
                QFile(target).open(QIODevice::WriteOnly);
            else
                ASSERT_TRUE(QFile::copy(shipped, target));
        }
        // The open-view cases expect no box, so the record left by the previous case must go.
        prompts.shown.clear();
        // A new window per case; it is destroyed at the end of each pass.
        MainWindow w;
        w.set_prompts(&prompts);
        ASSERT_TRUE(w.actions.contains(MainWindow::DEMO_ENTRY));
        w.actions[MainWindow::DEMO_ENTRY]->trigger();
        EXPECT_EQ(prompts.last_box(), c.box);
        if (c.box.isEmpty()) {
            ASSERT_EQ(w.open_game_views.size(), 1);
            EXPECT_EQ(w.open_game_views[0]->windowTitle(),
                      QString::fromUtf8("Game Strength \u2014 Fischer, Robert James vs Larsen, Bent (demo)"));
        } else {
            EXPECT_TRUE(w.open_game_views.isEmpty());
        }
        // The current database file still does not exist, so showing the demo wrote nothing into
        // it.
        EXPECT_FALSE(QFileInfo::exists(db_manager::instance().current())) << "the demo was stored";
    }
}

// The first open imports. A second open of the same file reuses the store. A newer modification
// time gives a new store. A damaged store is rebuilt.
TEST_F(MainWindowAnalysisTest, TheScratchStoreIsReusedUntilThePgnChanges) {
    const QString pgn = write("browse.pgn", ONE_GAME);
    const analysis::ScratchDatabase first = analysis::open_scratch_database(pgn);
    EXPECT_TRUE(first.imported);
    // The store lives in the cache's browse folder, and its file name carries the PGN's file name.
    EXPECT_TRUE(first.path.startsWith(paths::cache_dir() + "/browse/marovant_browse_browse.pgn_"));
    // Same path, same modification time: nothing is imported again.
    EXPECT_FALSE(analysis::open_scratch_database(pgn).imported);

    QFile touched(pgn);
    touched.open(QIODevice::ReadWrite);
    // Moving the modification time 120 s ahead makes it differ from the one the first store was
    // made for, so a different store path results.
    touched.setFileTime(QDateTime::currentDateTime().addSecs(120), QFileDevice::FileModificationTime);
    touched.close();
    const analysis::ScratchDatabase second = analysis::open_scratch_database(pgn);
    EXPECT_NE(second.path, first.path);
    EXPECT_TRUE(second.imported);

    QFile broken(second.path);
    // Overwrites the store with text that is not a database. The next open must notice this and
    // import again rather than fail.
    broken.open(QIODevice::WriteOnly | QIODevice::Truncate);
    broken.write("not a database");
    broken.close();
    const analysis::ScratchDatabase rebuilt = analysis::open_scratch_database(pgn);
    EXPECT_TRUE(rebuilt.imported);
    EXPECT_EQ(AnalysisDatabase(rebuilt.path).count_games(), 1);
}

}  // namespace
