// The analyse dialog with the built engine and the fake one: a PGN run stored
// through the main window, the failure boxes, cancelling, and batches.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/dialogs/analysis_worker.h"
#include "chess_gui/analysis/dialogs/analyze_dialog.h"
#include "chess_gui/db_manager.h"
#include "chess_gui/main_window.h"
#include "fake_engine_dir.h"
#include "isolated_dirs.h"
#include "real_engine.h"
#include "scripted_prompts.h"

#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QLineEdit>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using analysis::AnalysisDatabase;
using analysis::AnalyzeDialog;
using analysis::Measurement;

namespace {

QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

const QByteArray SIX_PLIES = "[Event \"Test\"]\n[White \"Alpha\"]\n[Black \"Beta\"]\n[Date \"2024.05.06\"]\n"
                             "[Result \"*\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n\n"
                             "[White \"Second\"]\n[Black \"Game\"]\n\n1. d4 d5 *\n";

void quick_settings(AnalyzeDialog& d, const QString& engine) {
    d.engine_path_edit->setText(engine);
    d.fixed_depth_radio->setChecked(true);
    d.depth_spin->setValue(3);
    d.hash_spin->setValue(16);
    d.threads_spin->setValue(1);
    d.multipv_spin->setValue(2);
}

class AnalyzeDialogTest : public ::testing::Test {
protected:
    IsolatedDirs dirs;
    QTemporaryDir files;
    ScriptedPrompts prompts;
};

TEST_F(AnalyzeDialogTest, PresetsFollowTheModeAndAdvancedOnlyEnablesTheFields) {
    AnalyzeDialog d("/bin/true", nullptr, QString(), std::nullopt, std::nullopt, &prompts);
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Analyze game \u2014 MAROVANT"));
    EXPECT_TRUE(d.timed_radio->isChecked());
    EXPECT_FALSE(d.engine_group->isEnabled());  // the log radio is selected at start
    EXPECT_EQ(d.engine_config().time_per_move_ms, 1000);
    EXPECT_EQ(d.engine_config().depth, 22);
    EXPECT_EQ(d.engine_config().multipv, 10);
    EXPECT_EQ(d.engine_config().hash_mb, 2048);
    d.pgn_radio->setChecked(true);
    EXPECT_TRUE(d.engine_group->isEnabled());
    d.time_preset_radios[3]->click();
    EXPECT_EQ(d.movetime_spin->value(), 10000);
    d.fixed_depth_radio->setChecked(true);
    EXPECT_TRUE(d.depth_presets->isVisibleTo(&d));
    EXPECT_FALSE(d.time_presets->isVisibleTo(&d));
    d.depth_preset_radios[0]->click();
    EXPECT_EQ(d.engine_config().depth, 18);
    EXPECT_FALSE(d.engine_config().time_per_move_ms.has_value());
    EXPECT_FALSE(d.depth_spin->isEnabled());
    d.advanced_radio->click();
    EXPECT_TRUE(d.depth_spin->isEnabled());
    d.advanced_radio->click();  // in no group: a second click switches it off
    EXPECT_FALSE(d.advanced_radio->isChecked());
    d.multipv_all_radio->setChecked(true);
    EXPECT_FALSE(d.engine_config().multipv.has_value());
}

TEST_F(AnalyzeDialogTest, APgnRunIsStoredInTheCurrentDatabaseWithItsStartPosition) {
    const QString engine = answering_marovant();
    if (engine.isEmpty()) GTEST_SKIP() << "the built engine does not answer";
    const QString db_path = files.filePath("elsewhere.db");
    db_manager::instance().set_current(db_path);
    const QString pgn = write_file(files, "six.pgn", SIX_PLIES);
    const QString fen_pgn = write_file(files, "fen.pgn",
                                       "[White \"A\"]\n[Black \"B\"]\n[SetUp \"1\"]\n"
                                       "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 Kd7 2. Kd2 *\n");
    MainWindow w(engine);
    w.set_prompts(&prompts);
    std::vector<std::pair<int, int>> seen;
    for (const QString& source : {pgn, fen_pgn}) {
        w.run_dialog = [&](QDialog& dialog) {
            auto* d = qobject_cast<AnalyzeDialog*>(&dialog);
            if (!d) return int(QDialog::Rejected);
            quick_settings(*d, engine);
            d->pgn_radio->setChecked(true);
            d->pgn_path->setText(source);
            QObject::connect(d->progress_bar, &QProgressBar::valueChanged, d,
                             [&seen, d](int v) { seen.emplace_back(v, d->progress_bar->maximum()); });
            d->run_button->click();
            EXPECT_FALSE(d->run_button->isEnabled());
            EXPECT_EQ(d->progress_bar->format(), "Analyzing ply %v of %m...");
            return dialog.exec();
        };
        w.on_analyze_game();
    }
    EXPECT_EQ(seen.back(), std::make_pair(3, 3));
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(6, 6)), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(1, 6)), seen.end());
    ASSERT_EQ(w.open_game_views.size(), 2);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.last_box().toStdString();

    AnalysisDatabase db(db_path);
    const auto games = db.list_games({}, 0, 0, "id ASC");
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].white, "Alpha");  // the first game of the file only
    EXPECT_EQ(games[0].n_plies, 6);
    SQLite::Statement row(db.conn(), "SELECT source FROM games WHERE id = ?");
    row.bind(1, static_cast<int64_t>(games[0].game_id));
    ASSERT_TRUE(row.executeStep());
    EXPECT_EQ(row.getColumn(0).getString(), "engine");
    const std::string fen_game = db.get_pgn(games[1].game_id).value_or("");
    EXPECT_NE(fen_game.find("[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]"), std::string::npos) << fen_game;
    EXPECT_NE(fen_game.find("2. Kd2"), std::string::npos) << fen_game;
}

TEST_F(AnalyzeDialogTest, FailuresShowTheirBoxAndReenableTheButtons) {
    FakeEngineDir fake(QStringLiteral("info depth 3 score cp 15 pv e2e4\ndefault e2e4\n"));
    ASSERT_TRUE(fake.available());
    const QString empty = write_file(files, "empty.pgn", "\n");
    const QString no_moves = write_file(files, "nomoves.pgn", "[White \"A\"]\n[Black \"B\"]\n\n*\n");
    struct Case {
        QString pgn;
        QString engine;
        QString kind, title, text_start;
    } cases[] = {
        {files.filePath("missing.pgn"), fake.path(), "warning", "No file", "Please choose a PGN file."},
        {empty, files.filePath("no-engine"), "warning", "No engine", "Engine binary not found at:\n"},
        {empty, fake.path(), "critical", "Analysis failed", "No games found in " + empty + "\n"},
        {no_moves, fake.path(), "critical", "Analysis failed", "Selected game has no moves\n"},
    };
    for (const Case& c : cases) {
        prompts.shown.clear();
        AnalyzeDialog d(fake.path(), nullptr, QString(), std::nullopt, std::nullopt, &prompts);
        QSignalSpy ready(&d, &AnalyzeDialog::measurement_ready);
        d.engine_path_edit->setText(c.engine);
        d.pgn_radio->setChecked(true);
        d.pgn_path->setText(c.pgn);
        d.run_button->click();
        ASSERT_TRUE(wait_until([&] { return !prompts.shown.isEmpty(); })) << c.title.toStdString();
        EXPECT_EQ(prompts.shown[0].kind, c.kind);
        EXPECT_EQ(prompts.shown[0].title, c.title);
        EXPECT_TRUE(prompts.shown[0].text.startsWith(c.text_start)) << prompts.shown[0].text.toStdString();
        EXPECT_LE(prompts.shown[0].text.size(), analysis::MESSAGE_CUT);
        EXPECT_TRUE(d.run_button->isEnabled());
        EXPECT_TRUE(d.cancel_button->isEnabled());
        EXPECT_EQ(ready.count(), 0);
    }
}

TEST_F(AnalyzeDialogTest, ClosingMidRunStopsTheEngineAndDropsItsResult) {
    FakeEngineDir fake(QStringLiteral("wait_stop\ninfo depth 3 score cp 15 pv e2e4\ndefault e2e4\n"));
    ASSERT_TRUE(fake.available());
    const QString pgn = write_file(files, "six.pgn", SIX_PLIES);
    AnalyzeDialog d(fake.path(), nullptr, QString(), std::nullopt, std::nullopt, &prompts);
    QSignalSpy ready(&d, &AnalyzeDialog::measurement_ready);
    d.pgn_radio->setChecked(true);
    d.pgn_path->setText(pgn);
    d.hash_spin->setValue(16);
    d.run_button->click();
    ASSERT_TRUE(wait_until([&] { return fake.received().contains("go movetime 1000") ||
                                        !fake.received().filter("go ").isEmpty(); }));
    QPointer<analysis::EngineAnalysisWorker> worker = d.worker();
    d.reject();
    EXPECT_TRUE(worker.isNull());  // it ended within the wait and is gone
    EXPECT_TRUE(fake.received().contains("stop"));
    EXPECT_TRUE(fake.received().contains("quit"));
    QCoreApplication::processEvents();
    EXPECT_EQ(ready.count(), 0);
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(AnalyzeDialogTest, ABatchWithoutEngineFailsEveryGameAndStillSummarises) {
    const QString db_path = files.filePath("batch.db");
    std::vector<analysis::GameId> ids;
    {
        AnalysisDatabase db(db_path);
        ids = db.import_pgn_file(write_file(files, "two.pgn", SIX_PLIES)).new_ids;
    }
    ASSERT_EQ(ids.size(), 2u);
    AnalyzeDialog d(files.filePath("no-engine"), nullptr, db_path, std::nullopt,
                    QList<analysis::GameId>{ids[0], ids[1], 999}, &prompts);
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Batch analyse \u2014 3 games"));
    EXPECT_FALSE(d.source_group->isVisibleTo(&d));
    d.run_button->click();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].kind, "warning");
    EXPECT_EQ(prompts.shown[0].title, "Batch analysis complete");
    EXPECT_EQ(prompts.shown[0].text, "Analysed 0 of 3 games. 3 game(s) failed.");
    const QStringList details = prompts.last_details.split("\n");
    EXPECT_EQ(details[0], "Failed games:");
    EXPECT_EQ(details[1], QString::fromUtf8("  \u2022 Alpha vs Beta (2024-05-06): Engine binary not found at:"));
    EXPECT_EQ(details.filter(QString::fromUtf8("\u2022")).size(), 3);
    EXPECT_TRUE(details.last().startsWith(QString::fromUtf8("  \u2022 game #999: DB load failed: ")))
        << details.last().toStdString();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(BatchSummary, TextsFollowTheOutcome) {
    std::vector<analysis::BatchFailure> many;
    for (int i = 0; i < 22; ++i) many.push_back({i, QString("g%1").arg(i), QString(300, 'x')});
    const auto some = analysis::batch_summary(3, many, 25, false);
    EXPECT_EQ(some.text, "Analysed 3 of 25 games. 22 game(s) failed.");
    EXPECT_EQ(some.icon, "warning");
    const QStringList lines = some.details.split("\n");
    EXPECT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[1], QString::fromUtf8("  \u2022 g0: ") + QString(200, 'x'));
    EXPECT_EQ(analysis::batch_summary(2, {}, 5, true).text, "Stopped after 2 of 5 games.");
    EXPECT_EQ(analysis::batch_summary(5, {}, 5, true).text, "Analysed all 5 games successfully.");
    EXPECT_TRUE(analysis::batch_summary(5, {}, 5, false).details.isEmpty());
}

}  // namespace
