// The analyse dialog with the built engine and the fake one: a PGN run stored
// through the main window, the failure boxes, cancelling, and batches.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "analysis/database_support.h"
#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/dialogs/analysis_worker.h"
#include "chess_gui/analysis/dialogs/analyze_dialog.h"
#include "chess_gui/db_manager.h"
#include "chess_gui/main_window.h"
#include "fake_engine_dir.h"
#include "isolated_dirs.h"
#include "real_engine.h"
#include "scripted_prompts.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QLineEdit>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdio>

using analysis::AnalysisDatabase;
using analysis::AnalyzeDialog;
using analysis::Measurement;

namespace {

using dbtest::write_file;

// The file holds two games, with six plies and two plies; a PGN run analyses only the first, so
// its bar reaches 6 of 6.
const QByteArray SIX_PLIES = "[Event \"Test\"]\n[White \"Alpha\"]\n[Black \"Beta\"]\n[Date \"2024.05.06\"]\n"
                             "[Result \"*\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n\n"
                             "[White \"Second\"]\n[Black \"Game\"]\n\n1. d4 d5 *\n";

// The fixture path is built at compile time by joining MAROVANT_SOURCE_DIR to the relative path.
const QString ARENA_TINY = QStringLiteral(MAROVANT_SOURCE_DIR "/tests/analysis/fixtures/arena_tiny.log");

// Settings that keep runs with the real engine short: fixed depth 3, a 16 MB hash, one thread and
// MultiPV 2.
void quick_settings(AnalyzeDialog& d, const QString& engine) {
    d.engine_path_edit->setText(engine);
    d.fixed_depth_radio->setChecked(true);
    d.depth_spin->setValue(3);
    d.hash_spin->setValue(16);
    d.threads_spin->setValue(1);
    d.multipv_spin->setValue(2);
}

// Each test gets isolated folders, a temporary directory for its files, and prompts that record
// boxes in shown and answer from queued lists.
class AnalyzeDialogTest : public ::testing::Test {
protected:
    IsolatedDirs dirs;
    QTemporaryDir files;
    ScriptedPrompts prompts;
};

TEST_F(AnalyzeDialogTest, PresetsFollowTheModeAndAdvancedOnlyEnablesTheFields) {
    // The arguments are the engine path, parent, database path, one stored game id, a batch id
    // list and the prompts; with neither id nor list, the dialog picks its own source.
    AnalyzeDialog d("/bin/true", nullptr, QString(), std::nullopt, std::nullopt, &prompts);
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Analyze game \u2014 MAROVANT"));
    EXPECT_TRUE(d.timed_radio->isChecked());
    EXPECT_FALSE(d.engine_group->isEnabled());  // the log radio is selected at start
    // The defaults before any change are 1000 ms per move, depth 22, MultiPV 10 and a 2048 MB
    // hash.
    EXPECT_EQ(d.engine_config().time_per_move_ms, 1000);
    EXPECT_EQ(d.engine_config().depth, 22);
    EXPECT_EQ(d.engine_config().multipv, 10);
    EXPECT_EQ(d.engine_config().hash_mb, 2048);
    d.pgn_radio->setChecked(true);
    EXPECT_TRUE(d.engine_group->isEnabled());
    // Time preset 3 sets the move time spin to 10000 ms.
    d.time_preset_radios[3]->click();
    EXPECT_EQ(d.movetime_spin->value(), 10000);
    d.fixed_depth_radio->setChecked(true);
    EXPECT_TRUE(d.depth_presets->isVisibleTo(&d));
    EXPECT_FALSE(d.time_presets->isVisibleTo(&d));
    // Depth preset 0 gives depth 18 and removes the move time from the config; while a preset
    // rules, the depth spin is disabled.
    d.depth_preset_radios[0]->click();
    EXPECT_EQ(d.engine_config().depth, 18);
    EXPECT_FALSE(d.engine_config().time_per_move_ms.has_value());
    EXPECT_FALSE(d.depth_spin->isEnabled());
    d.advanced_radio->click();
    EXPECT_TRUE(d.depth_spin->isEnabled());
    d.advanced_radio->click();  // in no group: a second click switches it off
    EXPECT_FALSE(d.advanced_radio->isChecked());
    // The All choice for MultiPV leaves multipv empty in the config.
    d.multipv_all_radio->setChecked(true);
    EXPECT_FALSE(d.engine_config().multipv.has_value());
}

// Shown at its own size (no window manager to maximise it), or made as small
// as it will go, the dialog keeps every wrapped text whole and no row squeezed.
TEST_F(AnalyzeDialogTest, TheDialogNeverShrinksBelowItsWrappedTexts) {
    // A batch list is given so that the batch layout, with its extra texts, is measured too.
    AnalyzeDialog d("/bin/true", nullptr, QString(), std::nullopt, QList<analysis::GameId>{1, 2}, &prompts);
    d.setWindowState(Qt::WindowNoState);
    d.show();
    // A minimum width and a height of 200 force the layout to its smallest size before measuring.
    d.resize(d.minimumWidth(), 200);
    QCoreApplication::processEvents();
    for (QLabel* label : d.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&d) || !label->wordWrap()) continue;
        // A wrapped label's height must be at least the height its text needs at its actual width.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().left(40).toStdString();
    }
    for (QRadioButton* radio : d.time_preset_radios)
        EXPECT_GE(radio->height(), radio->sizeHint().height()) << radio->text().toStdString();
}

TEST_F(AnalyzeDialogTest, APgnRunIsStoredInTheCurrentDatabaseWithItsStartPosition) {
    // Returns the path of the built engine, or empty when it gives no answer, in which case the
    // test is skipped.
    const QString engine = answering_marovant();
    if (engine.isEmpty()) GTEST_SKIP() << "the built engine does not answer";
    const QString db_path = files.filePath("elsewhere.db");
    // The main window stores finished analyses in the current database, which here is this new
    // file.
    db_manager::instance().set_current(db_path);
    const QString pgn = write_file(files, "six.pgn", SIX_PLIES);
    // The second source starts from a FEN with kings and one pawn and has three plies; its stored
    // PGN must keep the FEN tag and the moves.
    const QString fen_pgn = write_file(files, "fen.pgn",
                                       "[White \"A\"]\n[Black \"B\"]\n[SetUp \"1\"]\n"
                                       "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 Kd7 2. Kd2 *\n");
    MainWindow w(engine);
    w.set_prompts(&prompts);
    std::vector<std::pair<int, int>> seen;
    for (const QString& source : {pgn, fen_pgn}) {
        // The main window opens its dialog through this hook, so the test can fill in the dialog
        // and start it before its event loop runs.
        w.run_dialog = [&](QDialog& dialog) {
            auto* d = qobject_cast<AnalyzeDialog*>(&dialog);
            if (!d) return int(QDialog::Rejected);
            quick_settings(*d, engine);
            d->pgn_radio->setChecked(true);
            d->pgn_path->setText(source);
            // Each change of the bar records its value and maximum, across both runs.
            QObject::connect(d->progress_bar, &QProgressBar::valueChanged, d,
                             [&seen, d](int v) { seen.emplace_back(v, d->progress_bar->maximum()); });
            d->run_button->click();
            EXPECT_FALSE(d->run_button->isEnabled());
            EXPECT_EQ(d->progress_bar->format(), "Analyzing ply %v of %m...");
            // exec runs the event loop until the run ends and the dialog closes.
            return dialog.exec();
        };
        w.on_analyze_game();
    }
    // The last report is 3 of 3 from the FEN game; the first run must have reported both 1 of 6
    // and 6 of 6.
    EXPECT_EQ(seen.back(), std::make_pair(3, 3));
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(6, 6)), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(1, 6)), seen.end());
    // Each stored result opened one game view.
    ASSERT_EQ(w.open_game_views.size(), 2);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.last_box().toStdString();

    AnalysisDatabase db(db_path);
    // Rows are ordered by id so that the first PGN run comes first.
    const auto games = db.list_games({}, 0, 0, "id ASC");
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].white, "Alpha");  // the first game of the file only
    EXPECT_EQ(games[0].n_plies, 6);
    SQLite::Statement row(db.conn(), "SELECT id, white, black, source, n_plies FROM games WHERE id = ?");
    row.bind(1, static_cast<int64_t>(games[0].game_id));
    ASSERT_TRUE(row.executeStep());
    std::printf("stored games row: id=%lld white=%s black=%s source=%s plies=%d\n",
                static_cast<long long>(row.getColumn(0).getInt64()), row.getColumn(1).getString().c_str(),
                row.getColumn(2).getString().c_str(), row.getColumn(3).getString().c_str(), row.getColumn(4).getInt());
    // A run through the engine records "engine" as its source, unlike the "arena_log" of an
    // imported log.
    EXPECT_EQ(row.getColumn(3).getString(), "engine");
    const std::string fen_game = db.get_pgn(games[1].game_id).value_or("");
    EXPECT_NE(fen_game.find("[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]"), std::string::npos) << fen_game;
    EXPECT_NE(fen_game.find("2. Kd2"), std::string::npos) << fen_game;
}

TEST_F(AnalyzeDialogTest, AnArenaLogIsReadAtOnceAndStoredInTheCurrentDatabase) {
    const QString db_path = files.filePath("logs.db");
    db_manager::instance().set_current(db_path);
    MainWindow w;
    w.set_prompts(&prompts);
    // No radio is set here because the log radio is selected at start; the spaces around the path
    // must be trimmed.
    w.run_dialog = [&](QDialog& dialog) {
        auto* d = qobject_cast<AnalyzeDialog*>(&dialog);
        if (!d) return int(QDialog::Rejected);
        d->log_path->setText(" " + ARENA_TINY + " ");
        d->run_button->click();
        // A log import carries no start position.
        EXPECT_FALSE(d->run_start_fen().has_value());
        // Reading the log completes within the click, so the dialog's result is returned without
        // calling exec.
        return d->result();
    };
    w.on_analyze_game();
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.last_box().toStdString();
    ASSERT_EQ(w.open_game_views.size(), 1);

    AnalysisDatabase db(db_path);
    const auto games = db.list_games();
    ASSERT_EQ(games.size(), 1u);
    const Measurement stored = db.get_game(games[0].game_id);
    EXPECT_EQ(stored.white, "Morphy, Paul");
    EXPECT_EQ(stored.source, "arena_log");
    EXPECT_EQ(stored.plies.size(), 5u);  // the block without an evaluation is left out
}

TEST_F(AnalyzeDialogTest, FailuresShowTheirBoxAndReenableTheButtons) {
    // The fake engine follows the given script.
    FakeEngineDir fake(QStringLiteral("info depth 3 score cp 15 pv e2e4\ndefault e2e4\n"));
    ASSERT_TRUE(fake.available());
    // A file with only a newline has no games; a file with tags and no moves has a game without
    // moves.
    const QString empty = write_file(files, "empty.pgn", "\n");
    const QString no_moves = write_file(files, "nomoves.pgn", "[White \"A\"]\n[Black \"B\"]\n\n*\n");
    // A message far longer than the box takes: the path is named twice.
    QString deep = files.path();
    // Four nested folders of 200 characters each make a path of over 800 characters, so a message
    // naming it runs past MESSAGE_CUT.
    for (int i = 0; i < 4; ++i) deep += "/" + QString(200, QChar('a' + i));
    QDir().mkpath(deep);
    const QString deep_empty = deep + "/empty.pgn";
    QFile::copy(empty, deep_empty);
    const QString empty_log = write_file(files, "empty.log", "");
    struct Case {
        bool log;
        QString source;
        QString engine;
        QString kind, title, text_start;
    } cases[] = {
        {false, files.filePath("missing.pgn"), fake.path(), "warning", "No file", "Please choose a PGN file."},
        {false, empty, files.filePath("no-engine"), "warning", "No engine", "Engine binary not found at:\n"},
        {false, empty, fake.path(), "critical", "Analysis failed", "No games found in " + empty + "\n"},
        {false, no_moves, fake.path(), "critical", "Analysis failed", "Selected game has no moves\n"},
        {false, deep_empty, fake.path(), "critical", "Analysis failed", "No games found in " + deep_empty},
        {true, "", fake.path(), "warning", "No file", "Please choose an Arena .log file."},
        {true, files.filePath("missing.log"), fake.path(), "warning", "No file", "Please choose an Arena .log file."},
        {true, empty_log, fake.path(), "critical", "Import failed", "Empty log"},
        {true, no_moves, fake.path(), "critical", "Import failed", "No analysed moves in " + no_moves},
    };
    for (const Case& c : cases) {
        prompts.shown.clear();
        AnalyzeDialog d(fake.path(), nullptr, QString(), std::nullopt, std::nullopt, &prompts);
        QSignalSpy ready(&d, &AnalyzeDialog::measurement_ready);
        d.engine_path_edit->setText(c.engine);
        (c.log ? d.log_radio : d.pgn_radio)->setChecked(true);
        (c.log ? d.log_path : d.pgn_path)->setText(c.source);
        d.run_button->click();
        // Failures found by the worker arrive later than the click, so the test waits until the
        // first box appears.
        ASSERT_TRUE(wait_until([&] { return !prompts.shown.isEmpty(); })) << c.title.toStdString();
        EXPECT_EQ(prompts.shown[0].kind, c.kind);
        EXPECT_EQ(prompts.shown[0].title, c.title);
        // Only the first MESSAGE_CUT characters of the expected text are compared; an expected
        // text longer than that must come out cut to exactly MESSAGE_CUT, and a shorter one must
        // stay within it.
        EXPECT_TRUE(prompts.shown[0].text.startsWith(c.text_start.left(analysis::MESSAGE_CUT)))
            << prompts.shown[0].text.toStdString();
        if (c.text_start.size() > analysis::MESSAGE_CUT)
            EXPECT_EQ(prompts.shown[0].text.size(), analysis::MESSAGE_CUT);
        else
            EXPECT_LE(prompts.shown[0].text.size(), analysis::MESSAGE_CUT);
        // After any failure, Run and Cancel are usable again and no measurement was emitted.
        EXPECT_TRUE(d.run_button->isEnabled());
        EXPECT_TRUE(d.cancel_button->isEnabled());
        EXPECT_EQ(ready.count(), 0);
    }
}

TEST_F(AnalyzeDialogTest, ClosingMidRunStopsTheEngineAndDropsItsResult) {
    const QString pgn = write_file(files, "six.pgn", SIX_PLIES);
    // An engine that answers only at "stop"; the second also ignores "quit", so
    // it is killed after the driver's 3 s, past the dialog's 2 s wait.
    const struct Case {
        QString script;
        bool gone_within_wait;
    } cases[] = {
        {"wait_stop\ninfo depth 3 score cp 15 pv e2e4\ndefault e2e4\n", true},
        {"wait_stop\nignore_quit\ninfo depth 3 score cp 15 pv e2e4\ndefault e2e4\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        prompts.shown.clear();
        FakeEngineDir fake(c.script);
        ASSERT_TRUE(fake.available());
        auto d = std::make_unique<AnalyzeDialog>(fake.path(), nullptr, QString(), std::nullopt, std::nullopt, &prompts);
        QSignalSpy ready(d.get(), &AnalyzeDialog::measurement_ready);
        d->pgn_radio->setChecked(true);
        d->pgn_path->setText(pgn);
        d->hash_spin->setValue(16);
        d->run_button->click();
        // The run has started once the engine has received a go command.
        ASSERT_TRUE(wait_until([&] { return !fake.received().filter("go ").isEmpty(); }));
        // Before the first ply is done the bar already counts the game's plies.
        EXPECT_TRUE(wait_until([&] { return d->progress_bar->maximum() == 6; }));
        EXPECT_EQ(d->progress_bar->value(), 0);
        // The QPointer becomes null when the worker object is deleted, which shows whether it
        // ended.
        QPointer<analysis::EngineAnalysisWorker> worker = d->worker();
        // Rejecting mid-run sends stop and then quit; only the engine that obeys quit ends within
        // the dialog's wait.
        d->reject();
        EXPECT_EQ(worker.isNull(), c.gone_within_wait);
        EXPECT_TRUE(fake.received().contains("stop"));
        EXPECT_TRUE(fake.received().contains("quit"));
        EXPECT_EQ(d->result(), QDialog::Rejected);
        d.reset();  // a detached worker outlives its dialog
        // Up to 10 s is allowed, which is longer than the 3 s after which the driver kills the
        // engine.
        EXPECT_TRUE(wait_until([&] { return worker.isNull(); }, 10000)) << "the worker never ended";
        EXPECT_EQ(ready.count(), 0);
        EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.last_box().toStdString();
    }
}

// Points QDir::tempPath() at a folder of the test while it lives.
class TempPathOverride {
public:
    // Stores whether TMPDIR was set and its old value, so the destructor can restore that value or
    // unset it; Qt reads TMPDIR for QDir::tempPath on Unix.
    explicit TempPathOverride(const QString& dir) : had_(qEnvironmentVariableIsSet("TMPDIR")), old_(qgetenv("TMPDIR")) {
        QDir().mkpath(dir);
        qputenv("TMPDIR", QFile::encodeName(dir));
    }
    ~TempPathOverride() {
        if (had_)
            qputenv("TMPDIR", old_);
        else
            qunsetenv("TMPDIR");
    }

private:
    // Needed beside old_ to tell an unset TMPDIR from one that is set but empty.
    bool had_;
    QByteArray old_;
};

TEST_F(AnalyzeDialogTest, AStoredGameIsWrittenBackIntoItsRowAndItsTemporaryFileRemoved) {
    const QString engine = answering_marovant();
    if (engine.isEmpty()) GTEST_SKIP() << "the built engine does not answer";
    const QString temp = files.filePath("tmp");
    // The dialog's temporary PGN lands under temp, so an empty folder after each run shows that
    // the file was removed.
    TempPathOverride temp_path(temp);
    const QString db_path = files.filePath("stored.db");
    std::vector<analysis::GameId> ids;
    {
        AnalysisDatabase db(db_path);
        // The import stores both games without analysis; new_ids follows their order in the file.
        ids = db.import_pgn_file(write_file(files, "two.pgn", SIX_PLIES)).new_ids;
    }
    ASSERT_EQ(ids.size(), 2u);
    const std::string imported_pgn = AnalysisDatabase(db_path).get_pgn(ids[0]).value_or("");
    // Analyses one stored game, optionally emptying its PGN first, and returns the dialog and its
    // spy so that the checks can follow the call.
    auto run = [&](analysis::GameId id, bool clear_pgn) {
        if (clear_pgn) AnalysisDatabase(db_path).set_pgn_text(id, "");
        prompts.shown.clear();
        auto d = std::make_unique<AnalyzeDialog>(engine, nullptr, db_path, id, std::nullopt, &prompts);
        EXPECT_TRUE(d->load());
        quick_settings(*d, engine);
        // The spy is held by pointer so that it can be moved out together with the dialog.
        auto ready = std::make_unique<QSignalSpy>(d.get(), &AnalyzeDialog::measurement_ready);
        d->run_button->click();
        // Up to 60 s is allowed for either a measurement or a box.
        EXPECT_TRUE(wait_until([&] { return ready->count() > 0 || !prompts.shown.isEmpty(); }, 60000));
        EXPECT_TRUE(QDir(temp).isEmpty()) << "the temporary PGN is left behind";
        return std::make_pair(std::move(d), std::move(ready));
    };

    // The stored PGN is analysed; the row keeps its header and PGN.
    {
        auto [d, ready] = run(ids[0], false);
        // The title uses the stored players, and the label shows the dotted PGN date with dashes.
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Analyze game \u2014 Alpha vs Beta"));
        EXPECT_TRUE(d->game_label->text().contains("<b>Date:</b> 2024-05-06")) << d->game_label->text().toStdString();
        // An imported game has no analysed plies yet: its length is the stored one.
        EXPECT_TRUE(d->game_label->text().contains("<b>Plies:</b> 6")) << d->game_label->text().toStdString();
        // The choice between PGN and log sources is hidden for a stored game.
        EXPECT_FALSE(d->source_group->isVisibleTo(d.get()));
        ASSERT_EQ(ready->count(), 1);
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.last_box().toStdString();
        AnalysisDatabase db(db_path);
        const Measurement row = db.get_game(ids[0]);
        EXPECT_EQ(row.plies.size(), 6u);
        EXPECT_EQ(row.event, "Test");
        EXPECT_EQ(row.white, "Alpha");
        // The row keeps the imported PGN text, and no second row is added for the game.
        EXPECT_EQ(db.get_pgn(ids[0]).value_or(""), imported_pgn);
        EXPECT_EQ(db.count_games(), 2);
    }
    // Without a stored PGN the game is rebuilt from the analysed moves.
    {
        auto [d, ready] = run(ids[0], true);
        ASSERT_EQ(ready->count(), 1) << prompts.last_box().toStdString();
        // The emitted measurement and the updated row both hold six plies rebuilt from the
        // analysed moves.
        EXPECT_EQ(ready->at(0).at(0).value<Measurement>().plies.size(), 6u);
        EXPECT_EQ(AnalysisDatabase(db_path).get_game(ids[0]).plies.size(), 6u);
    }
    // Neither a PGN nor analysed moves: nothing to analyse.
    {
        // The second game has never been analysed and its PGN is now empty.
        auto [d, ready] = run(ids[1], true);
        EXPECT_EQ(ready->count(), 0);
        EXPECT_EQ(prompts.last_box(),
                  "Cannot analyze|This game has no stored PGN and no analyzed moves to reconstruct from. Re-import "
                  "the source PGN file.");
        EXPECT_TRUE(d->run_button->isEnabled());
    }
    // A game that is not there is refused before the dialog is shown.
    prompts.shown.clear();
    // Id 999 is not in the file, so load() fails with a single critical box.
    AnalyzeDialog missing(engine, nullptr, db_path, 999, std::nullopt, &prompts);
    EXPECT_FALSE(missing.load());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].kind, "critical");
    EXPECT_EQ(prompts.shown[0].title, "Load failed");
}

TEST_F(AnalyzeDialogTest, ABatchWithoutEngineFailsEveryGameAndStillSummarises) {
    const QString db_path = files.filePath("batch.db");
    std::vector<analysis::GameId> ids;
    {
        AnalysisDatabase db(db_path);
        ids = db.import_pgn_file(write_file(files, "two.pgn", SIX_PLIES)).new_ids;
    }
    ASSERT_EQ(ids.size(), 2u);
    // The engine path does not exist, and 999 is not in the database; the two cases fail for
    // different reasons.
    AnalyzeDialog d(files.filePath("no-engine"), nullptr, db_path, std::nullopt,
                    QList<analysis::GameId>{ids[0], ids[1], 999}, &prompts);
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Batch analyse \u2014 3 games"));
    EXPECT_FALSE(d.source_group->isVisibleTo(&d));
    // No engine starts, so the summary box is already there when the click returns.
    d.run_button->click();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].kind, "warning");
    EXPECT_EQ(prompts.shown[0].title, "Batch analysis complete");
    // All three games were skipped, so the summary uses the warning icon.
    EXPECT_EQ(prompts.shown[0].text, "Stored 0; skipped 3.");
    const QStringList details = prompts.last_details.split("\n");
    EXPECT_EQ(details[0], "Skipped:");
    // The details hold a heading, then one bullet per skipped game with its id, players, date and
    // error.
    EXPECT_EQ(details[1], QString::fromUtf8("  \u2022 game %1, Alpha vs Beta (2024-05-06): Engine binary not found at:").arg(ids[0]));
    EXPECT_EQ(details.filter(QString::fromUtf8("\u2022")).size(), 3);
    // The missing game has no header to show, so only its id and the load error appear.
    EXPECT_TRUE(details.last().startsWith(QString::fromUtf8("  \u2022 game 999: DB load failed: ")))
        << details.last().toStdString();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(AnalyzeDialogTest, StoppingOrClosingABatchEndsItAsTheGameInHandDecides) {
    const QString engine = answering_marovant();
    if (engine.isEmpty()) GTEST_SKIP() << "the built engine does not answer";
    enum class Act { Stop, Close };
    // Stop lets the game in hand finish: stopped at game 2, both games are stored and the batch
    // counts as complete. Close at game 1 drops everything without a box; close at game 2 keeps
    // game 1 and reports the stop.
    struct Case {
        Act act;
        int game;  // 1-based: acted on at that game's first analysed ply
        bool rejected;
        QString summary;  // empty: no box
        int analysed;     // rows holding an analysis afterwards
    } cases[] = {
        {Act::Stop, 2, false, "Stored 2; skipped 0.", 2},
        {Act::Close, 1, true, "", 0},
        {Act::Close, 2, false, "Stopped after 1 of 2 games. Stored 1; skipped 0.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary.toStdString());
        prompts.shown.clear();
        // Each case gets its own database, named from its act and game, so no rows carry over
        // between cases.
        const QString db_path = files.filePath(QString("batch_%1_%2.db").arg(int(c.act)).arg(c.game));
        std::vector<analysis::GameId> ids;
        {
            AnalysisDatabase db(db_path);
            ids = db.import_pgn_file(write_file(files, "two.pgn", SIX_PLIES)).new_ids;
        }
        ASSERT_EQ(ids.size(), 2u);
        AnalyzeDialog d(engine, nullptr, db_path, std::nullopt, QList<analysis::GameId>{ids[0], ids[1]}, &prompts);
        quick_settings(d, engine);
        QSignalSpy ready(&d, &AnalyzeDialog::measurement_ready);
        bool acted = false;
        const QString game_in_hand = QString("Game %1 of 2").arg(c.game);
        // Acting inside the progress report: the game in hand cannot have ended yet.
        QObject::connect(d.progress_bar, &QProgressBar::valueChanged, &d, [&](int value) {
            // The test acts only once, at the first report with value 1 or more while the label
            // names the chosen game.
            if (acted || value < 1 || !d.batch_game_label->text().startsWith(game_in_hand)) return;
            acted = true;
            EXPECT_FALSE(d.engine_group->isEnabled());  // one set of settings for the whole batch
            if (c.act == Act::Stop) {
                d.cancel_button->click();
                EXPECT_EQ(d.cancel_button->text(), QString::fromUtf8("Stopping after this game\u2026"));
                EXPECT_FALSE(d.cancel_button->isEnabled());
            } else {
                d.reject();
            }
        });
        d.run_button->click();
        // In batch mode the Cancel button reads "Stop after this game" once the run starts.
        EXPECT_EQ(d.cancel_button->text(), "Stop after this game");
        // The test waits until it has acted and then either a box appears or the worker is gone.
        ASSERT_TRUE(wait_until([&] { return acted && (!prompts.shown.isEmpty() || d.worker() == nullptr); }, 60000));
        EXPECT_EQ(d.result(), c.rejected ? QDialog::Rejected : QDialog::Accepted);
        if (c.summary.isEmpty()) {
            EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.last_box().toStdString();
        } else {
            ASSERT_EQ(prompts.shown.size(), 1);
            EXPECT_EQ(prompts.shown[0].kind, "information");
            EXPECT_EQ(prompts.shown[0].title, "Batch analysis complete");
            EXPECT_EQ(prompts.shown[0].text, c.summary);
            EXPECT_TRUE(d.engine_group->isEnabled());
        }
        // Batches emit no measurement_ready, so the stored rows with plies are counted instead.
        EXPECT_EQ(ready.count(), 0);
        AnalysisDatabase db(db_path);
        int analysed = 0;
        for (analysis::GameId id : ids) analysed += db.get_game(id).plies.empty() ? 0 : 1;
        EXPECT_EQ(analysed, c.analysed);
    }
}

TEST(BatchSummary, TextsFollowTheOutcome) {
    std::vector<analysis::BatchFailure> many;
    // 22 failures, each with a 300-character message, out of 25 games.
    for (int i = 0; i < 22; ++i) many.push_back({i, QString("g%1").arg(i), QString(300, 'x')});
    const auto some = analysis::batch_summary(3, many, 25, false);
    EXPECT_EQ(some.text, "Stored 3; skipped 22.");
    EXPECT_EQ(some.icon, "warning");
    const QStringList lines = some.details.split("\n");
    // There are 21 lines: the heading and 20 bullets, so 2 of the 22 failures are not listed, and
    // each message is cut to 200 characters.
    EXPECT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[0], "Skipped:");
    EXPECT_EQ(lines[1], QString::fromUtf8("  \u2022 game 0, g0: ") + QString(200, 'x'));
    // The stopped text appears only when fewer games were done than planned; 5 of 5 with the flag
    // set reads as finished.
    EXPECT_EQ(analysis::batch_summary(2, {}, 5, true).text, "Stopped after 2 of 5 games. Stored 2; skipped 0.");
    EXPECT_EQ(analysis::batch_summary(5, {}, 5, true).text, "Stored 5; skipped 0.");
    // With no failures there are no details.
    EXPECT_TRUE(analysis::batch_summary(5, {}, 5, false).details.isEmpty());
}

}  // namespace

TEST_F(AnalyzeDialogTest, AProgressReportWithoutATotalLeavesTheBarAsItWas) {
    const QString pgn = write_file(files, "six.pgn", SIX_PLIES);
    // The engine answers only at "stop": the run itself reports no analysed ply.
    FakeEngineDir fake(QStringLiteral("wait_stop\ninfo depth 3 score cp 15 pv e2e4\ndefault e2e4\n"));
    ASSERT_TRUE(fake.available());
    AnalyzeDialog d(fake.path(), nullptr, QString(), std::nullopt, std::nullopt, &prompts);
    d.pgn_radio->setChecked(true);
    d.pgn_path->setText(pgn);
    d.hash_spin->setValue(16);
    d.run_button->click();
    // The run has started once the engine has received a go command; the engine does not answer
    // until stop, so only test emissions move the bar.
    ASSERT_TRUE(wait_until([&] { return !fake.received().filter("go ").isEmpty(); }));
    analysis::EngineAnalysisWorker* worker = d.worker();
    ASSERT_NE(worker, nullptr);
    const auto bar = [&] {
        return QString("%1..%2 at %3")
            .arg(d.progress_bar->minimum())
            .arg(d.progress_bar->maximum())
            .arg(d.progress_bar->value())
            .toStdString();
    };

    const std::string at_start = bar();
    // A report with a total of 0 leaves the bar exactly as it was at the start.
    emit worker->progress(0, 0);
    EXPECT_EQ(bar(), at_start);
    emit worker->progress(2, 7);
    EXPECT_EQ(bar(), "0..7 at 2");
    // A total of 0 or of -1 after a valid report is ignored, so the bar stays at 0..7 at 2.
    for (const int total : {0, -1}) {
        emit worker->progress(5, total);
        EXPECT_EQ(bar(), "0..7 at 2") << "total " << total;
    }
    EXPECT_EQ(d.progress_bar->format(), "Analyzing ply %v of %m...");
    // Rejecting ends the run; no box is expected from stopping it.
    d.reject();
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.last_box().toStdString();
}
