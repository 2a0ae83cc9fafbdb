// The training windows on a scratch store: the puzzle-set library, the
// trainer's board, clock and closing, the main window's Training entry behind
// its dimming sheet, and the lookup of the judging engine.
#include "chess_gui/board_widget.h"
#include "chess_gui/main_window.h"
#include "chess_gui/training/dimming_sheet.h"
#include "chess_gui/training/judging_engine.h"
#include "chess_gui/training/puzzle_database.h"
#include "chess_gui/training/sets_dialog.h"
#include "chess_gui/training/tactics_dialog.h"
#include "chess_gui/training/tactics_session.h"
#include "chess_gui/widget_utils.h"
#include "fake_engine_dir.h"
#include "isolated_dirs.h"
#include "real_engine.h"
#include "scripted_prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QByteArray START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Black to move: 1... Qh4# after 1. f3 e5 2. g4.
const QByteArray FOOLS_MATE = "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2";

// Builds one PGN game whose SetUp and FEN headers mark a set-up position, always ended by the "*"
// result token. An empty move text gives a position with no solution, which the importer counts as
// damaged.
QByteArray entry(const QByteArray& fen, const QByteArray& moves, const QByteArray& event = "White to play") {
    return "[Event \"" + event + "\"]\n[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n\n" + moves + " *\n\n";
}

// Parent folders are made first. ASSERT_TRUE in a void helper returns only from the helper, so on
// a failed open the write is skipped and the calling test carries on.
void write_file(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Scratch folders whose resource folder holds the given shipped sets.
class TrainingWindows : public ::testing::Test {
protected:
    // Shipped sets go under the resources folder at chess_gui/data/puzzles, where
    // import_bundled_sets and a newly built library find them.
    void ship(const QString& name, const QByteArray& text) {
        write_file(resources_.filePath("chess_gui/data/puzzles/" + name), text);
    }
    // User files live under the isolated root's "user" folder, apart from the shipped ones. The
    // full path is returned so it can be queued as a scripted file-dialog answer.
    QString user_file(const QString& name, const QByteArray& text) {
        const QString path = QDir(dirs_->root()).filePath("user/" + name);
        write_file(path, text);
        return path;
    }
    // The item is assumed to exist. Columns as used here: 0 the set's name, 1 its puzzle count, 2
    // a count that reads 1 after one recorded result, 4 an average or a dash, 5 a ten-character
    // text.
    QString cell(const TrainingSets& d, int row, int column) { return d.table->item(row, column)->text(); }

    // Declared before dirs_ so the temporary folder exists when IsolatedDirs is built from its
    // path, and outlives it, since members are destroyed in reverse order.
    QTemporaryDir resources_;
    std::unique_ptr<IsolatedDirs> dirs_ = std::make_unique<IsolatedDirs>(resources_.path());
    ScriptedPrompts prompts_;
};

// With nothing shipped and no user sets, the table is empty and both train and remove stay
// disabled. Train is still the default button.
TEST_F(TrainingWindows, EmptyLibraryHasNothingToTrainOrRemove) {
    TrainingSets library(QString(), nullptr, &prompts_);
    EXPECT_EQ(library.windowTitle(), "Tactics training");
    EXPECT_EQ(library.table->rowCount(), 0);
    EXPECT_FALSE(library.train_button->isEnabled());
    EXPECT_FALSE(library.remove_button->isEnabled());
    EXPECT_TRUE(library.train_button->isDefault());
}

TEST_F(TrainingWindows, GameCollectionIsRefusedAndStoresNothing) {
    TrainingSets library(QString(), nullptr, &prompts_);
    // The header-less first game and the three long lines count as complete games, 4 in all. Only
    // the "1. e4" entry is usable, so the importer refuses the file rather than storing one
    // puzzle.
    QByteArray games = "[Event \"Club\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n\n" + entry(START, "1. e4");
    for (int i = 0; i < 3; ++i)
        games += entry(START, "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3");
    prompts_.file_answers << user_file("club games.pgn", games);
    library.import_pgn();
    EXPECT_EQ(prompts_.last_box(),
              QString::fromUtf8("Not a puzzle set|club games.pgn doesn't look like a set of tactical positions.\n\n"
                                "Found 1 usable position(s) but skipped 4 entries that are complete games.\n\n"
                                "Puzzle files hold set-up positions with short solutions. This looks like a game "
                                "collection \u2014 open it with File \u2192 Open PGN instead."));
    EXPECT_EQ(library.table->rowCount(), 0);
    EXPECT_TRUE(PuzzleDatabase().sets().empty());

    // Giving a folder as the chosen file must end in a critical "Import failed" box rather than
    // the "not a puzzle set" message.
    prompts_.file_answers << QDir(dirs_->root()).filePath("user");  // a folder cannot be read as a file
    library.import_pgn();
    EXPECT_EQ(prompts_.shown.last().kind, "critical");
    EXPECT_EQ(prompts_.shown.last().title, "Import failed");
}

TEST_F(TrainingWindows, ImportAddsASetAndReplacingOneAsksFirst) {
    TrainingSets library(QString(), nullptr, &prompts_);
    // The markup-like name checks that the set name is kept as plain text, in the table and in the
    // prompts. Of the four entries, two are puzzles, the empty one is damaged and the long one is
    // a game, which matches the report below.
    const QString path = user_file("Tricks <b>& traps.pgn", entry(START, "1. e4") + entry(START, "1. d4") +
                                                            entry(START, "") +
                                                            entry(START, "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 "
                                                                         "5. O-O Be7 6. Re1 b5 7. Bb3"));
    prompts_.file_answers << path;
    library.import_pgn();
    EXPECT_EQ(prompts_.last_box(), "Imported|2 puzzles imported.\n1 entries skipped as games.\n"
                                   "1 skipped as damaged (position but no solution).");
    ASSERT_EQ(library.table->rowCount(), 1);
    // The set takes the file name without its .pgn extension.
    EXPECT_EQ(cell(library, 0, 0), "Tricks <b>& traps");
    EXPECT_EQ(cell(library, 0, 1), "2");
    EXPECT_EQ(cell(library, 0, 4), QString::fromUtf8("\u2014"));
    EXPECT_EQ(cell(library, 0, 5).size(), 10);
    EXPECT_TRUE(library.train_button->isEnabled());

    {
        // The inner scope closes this store before the dialog imports again.
        PuzzleDatabase store;
        store.record_result(store.sets()[0].id, 0, true, 1, 100, 1, false);
    }
    // Answering No to the replace question must leave the existing set and its results untouched;
    // fill_table re-reads the store to show it.
    prompts_.yes = false;
    prompts_.file_answers << path;
    library.import_pgn();
    EXPECT_EQ(prompts_.last_box(), "Replace set|A set named 'Tricks <b>& traps' exists. Replace it? Its scores will be erased.");
    library.fill_table();
    EXPECT_EQ(cell(library, 0, 2), "1");  // declined: the scores stay
}

// Two results on puzzle 0: one solved with 100, one failed with 0. The library averages every
// attempt, giving 50%. The trainer keeps the best per puzzle, giving 100%. Its solved label reads
// 1 / 1 although the set holds two puzzles.
TEST_F(TrainingWindows, LibraryAveragesEveryAttemptTheTrainerTheBestPerPuzzle) {
    ship("Openers.pgn", entry(START, "1. e4") + entry(START, "1. d4"));
    qint64 id = 0;
    {
        PuzzleDatabase store;
        store.import_bundled_sets();
        id = store.sets()[0].id;
        store.record_result(id, 0, true, 1, 100, 1, false);
        store.record_result(id, 0, false, 1, 0, 1, true);
    }
    TrainingSets library(QString(), nullptr, &prompts_);
    EXPECT_EQ(cell(library, 0, 4), "50%");
    QString trainer_average;
    // Replacing run_trainer builds the trainer inline with the store path and set id the library
    // chose, so no modal loop is entered.
    library.run_trainer = [&](const QString& store_path, qint64 set_id, const QString& name, const QString&) {
        TacticsTrainer trainer(store_path, set_id, name, tactics::Judge{});
        trainer_average = trainer.average_label->text();
        EXPECT_EQ(trainer.solved_label->text(), "1 / 1");
    };
    library.train();
    EXPECT_EQ(trainer_average, "100%");
}

// Removing a shipped set drops it and its results. A new library imports the shipped file again,
// so the set returns with its count column back to 0.
TEST_F(TrainingWindows, RemovedShippedSetReturnsWithoutItsResults) {
    ship("Openers.pgn", entry(START, "1. e4") + entry(START, "1. d4"));
    {
        TrainingSets library(QString(), nullptr, &prompts_);
        ASSERT_EQ(library.table->rowCount(), 1);
        PuzzleDatabase store;
        store.record_result(store.sets()[0].id, 1, true, 1, 100, 1, false);
        library.fill_table();
        EXPECT_EQ(cell(library, 0, 2), "1");
        library.remove_set();
        EXPECT_EQ(prompts_.last_box(), "Remove set|Remove 'Openers' and its scores?");
        EXPECT_EQ(library.table->rowCount(), 0);
        library.accept();
    }
    // The first library is destroyed at the end of the block above, so this one reads the store
    // afresh.
    TrainingSets reopened(QString(), nullptr, &prompts_);
    ASSERT_EQ(reopened.table->rowCount(), 1);
    EXPECT_EQ(cell(reopened, 0, 0), "Openers");
    EXPECT_EQ(cell(reopened, 0, 2), "0");
}

// A set on the store with its last position, for the trainer.
qint64 stored_set(const QByteArray& pgn, int last_index = 0) {
    PuzzleDatabase store;
    const ImportReport report = puzzles::parse_puzzle_text(pgn);
    const qint64 id = store.add_set("Drill", "", report.puzzles);
    // last_index is zero-based. Stored as 9 in a ten-puzzle set, the trainer opens on "puzzle 10
    // of 10".
    store.set_last_index(id, last_index);
    return id;
}

// The last puzzle is Black to move, so the board is flipped and the player's colour is Black. Next
// is disabled on the last puzzle, the clock starts at 0:30, and Check stays disabled until a move
// has been tried.
TEST_F(TrainingWindows, TrainerTurnsTheBoardToTheSideToMoveAndResumes) {
    QByteArray pgn;
    for (int i = 0; i < 9; ++i)
        pgn += entry(START, "1. e4");
    // The event header carries markup characters. The stipulation line below does not echo it.
    pgn += entry(FOOLS_MATE, "2... Qh4#", "Black to play & <win>");
    const qint64 id = stored_set(pgn, 9);
    TacticsTrainer trainer(puzzles::default_db_path(), id, "Drill", tactics::Judge{});
    EXPECT_EQ(trainer.windowTitle(), QString::fromUtf8("Tactics \u2014 Drill"));
    EXPECT_EQ(trainer.title_label->text(), QString::fromUtf8("Drill \u2014 puzzle 10 of 10"));
    EXPECT_TRUE(trainer.board->flipped);
    EXPECT_EQ(trainer.board->player_color, chess::Color::Black);
    EXPECT_EQ(trainer.stipulation_label->text(), QString::fromUtf8("<b>Black to move</b> \u2014 Mate in 1 &nbsp;\u00b7&nbsp; 1 move"));
    EXPECT_FALSE(trainer.next_button->isEnabled());
    EXPECT_EQ(trainer.clock_label->text(), "0:30");
    EXPECT_TRUE(trainer.clock_timer->isActive());
    EXPECT_FALSE(trainer.check_button->isEnabled());

    // Previous goes to index 8, a White puzzle, which turns the board back.
    trainer.previous_button->click();
    EXPECT_FALSE(trainer.board->flipped);
    EXPECT_EQ(trainer.board->player_color, chess::Color::White);
    // Emitting move_made stands in for a user's move. A correct move stops the clock, freezes the
    // board and starts the advance timer.
    emit trainer.board->move_made(*chess::Move::from_uci("e2e4"));
    EXPECT_EQ(trainer.status_label->text(), QString::fromUtf8("Solved \u2014 100%"));
    EXPECT_FALSE(trainer.board->interactive);
    EXPECT_TRUE(trainer.advance_timer->isActive());
    EXPECT_FALSE(trainer.clock_timer->isActive());
    EXPECT_EQ(trainer.solved_label->text(), "1 / 1");
    trainer.accept();
    // The saved resume point is the puzzle on screen when the trainer closed (8), not the one it
    // opened on (9).
    EXPECT_EQ(PuzzleDatabase().resume_index(id), 8);
}

// The clock ticks every second, whatever the limit; a move takes the user
// longer than that, so the tick must leave the piece in hand alone.
TEST_F(TrainingWindows, AClockTickWhileThePieceIsInHandLosesNoMove) {
    const qint64 id = stored_set(entry(START, "1. e4"));
    // Maps a square name to the pixel centre of that square, so the mouse events hit real squares.
    auto at = [](BoardWidget& b, const char* square) { return b.square_rect(*chess::parse_square(square)).center(); };
    using Tick = std::function<void()>;
    const std::vector<std::pair<const char*, std::function<void(BoardWidget&, const Tick&)>>> ways{
        {"drag", [&](BoardWidget& b, const Tick& tick) {
             QTest::mousePress(&b, Qt::LeftButton, Qt::NoModifier, at(b, "e2"));
             tick();
             QTest::mouseMove(&b, at(b, "e4"));
             QTest::mouseRelease(&b, Qt::LeftButton, Qt::NoModifier, at(b, "e4"));
         }},
        {"click-click", [&](BoardWidget& b, const Tick& tick) {
             QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, at(b, "e2"));
             tick();
             QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, at(b, "e4"));
         }},
    };
    // With the 30-second limit one tick counts down to 0:29; with no limit the clock counts up to
    // 0:01.
    for (const auto& [limit, clock_after_tick] : {std::pair{"30 seconds", "0:29"}, std::pair{"No limit", "0:01"}}) {
        for (const auto& [way, move] : ways) {
            TacticsTrainer trainer(puzzles::default_db_path(), id, "Drill", tactics::Judge{});
            trainer.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&trainer));
            trainer.limit_box->setCurrentText(limit);
            // invokeMethod fires the timer's timeout signal at once, between the press and the
            // release or between the two clicks, without waiting a second. The ASSERT inside the
            // lambda returns only from the lambda.
            move(*trainer.board, [&] { ASSERT_TRUE(QMetaObject::invokeMethod(trainer.clock_timer, "timeout")); });
            EXPECT_EQ(trainer.clock_label->text(), clock_after_tick) << limit << ", " << way;
            EXPECT_EQ(trainer.status_label->text(), QString::fromUtf8("Solved \u2014 100%")) << limit << ", " << way;
        }
    }
}

// A wrong try and a shown solution bring long texts into the side column;
// they wrap there, and the board stays where it is.
TEST_F(TrainingWindows, LongFeedbackWrapsBesideABoardThatStaysPut) {
    const qint64 id = stored_set(entry(START, "1. e4 e5 2. Nf3 Nc6 3. Bb5"));
    TacticsTrainer trainer(puzzles::default_db_path(), id, "Drill", tactics::Judge{});
    // A fixed window size, so any growth of the feedback text would have to show as a moved board.
    trainer.resize(980, 680);
    trainer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trainer));
    const QRect board = trainer.board->geometry();
    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"a wrong try", [&] { emit trainer.board->move_made(*chess::Move::from_uci("g1f3")); }},
        {"the solution", [&] { trainer.show_button->click(); }},
    };
    for (const auto& [name, step] : steps) {
        step();
        QApplication::processEvents();
        // More than 30 characters makes sure a long text is really in the label. A detail label no
        // wider than the status label means it wrapped inside the side column.
        EXPECT_GT(trainer.detail_label->text().size(), 30) << name;
        EXPECT_EQ(trainer.board->geometry(), board) << name;
        EXPECT_LE(trainer.detail_label->width(), trainer.status_label->width()) << name;
    }
}

// A 1366 x 768 screen with a desktop panel leaves 728 pixels for a window and
// its frame.
TEST_F(TrainingWindows, TrainerFitsASmallScreenWhateverItShows) {
    const qint64 id = stored_set(entry(START, "1. e4 e5 2. Nf3 Nc6 3. Bb5"));
    // Sets take their names from file names, which can run long.
    const QString name = QStringLiteral("Club championship archive, every round of every year, with the annotations "
                                        "of the members and the corrections of the editor");
    TacticsTrainer trainer(puzzles::default_db_path(), id, name, tactics::Judge{});
    // The trainer opens at the size window_size_on_screen picks for 980 x 720 on its own screen.
    EXPECT_EQ(trainer.size(), window_size_on_screen(QSize(980, 720), trainer.screen()->availableGeometry().size()));
    // 700 is the 728 pixels left on such a screen less the 28-pixel frame height used by
    // window_size_on_screen.
    const QSize small_screen(1366, 700);
    auto fits = [&](const char* after) {
        // boundedTo takes the smaller value in each dimension, so equality means the size already
        // fits within 1366 x 700.
        EXPECT_EQ(trainer.minimumSizeHint().boundedTo(small_screen), trainer.minimumSizeHint()) << after;
        EXPECT_EQ(trainer.minimumSize().boundedTo(small_screen), trainer.minimumSize()) << after;
    };
    fits("opening");
    // Even with the long name the label's fitted text is still the full title, name followed by
    // the position in the set.
    EXPECT_EQ(fitted_text(trainer.title_label), name + QString::fromUtf8(" \u2014 puzzle 1 of 1"));
    emit trainer.board->move_made(*chess::Move::from_uci("g1f3"));
    fits("a wrong try");
    trainer.show_button->click();
    fits("the solution");
}

TEST_F(TrainingWindows, NoTimerRunsAfterAnyWayOfClosing) {
    const qint64 id = stored_set(entry(START, "1. e4") + entry(START, "1. d4"));
    const std::vector<std::pair<const char*, std::function<void(TacticsTrainer&)>>> ways{
        {"Close button", [](TacticsTrainer& t) { t.close_button->click(); }},
        {"Escape", [](TacticsTrainer& t) { QTest::keyClick(&t, Qt::Key_Escape); }},
        {"window frame", [](TacticsTrainer& t) { t.close(); }},
    };
    for (const auto& [name, close] : ways) {
        TacticsTrainer trainer(puzzles::default_db_path(), id, "Drill", tactics::Judge{});
        trainer.show();
        // Moving to the second puzzle and solving it leaves the advance timer running, the state
        // in which a late timeout could still change things.
        trainer.next_button->click();
        emit trainer.board->move_made(*chess::Move::from_uci("d2d4"));
        ASSERT_TRUE(trainer.advance_timer->isActive()) << name;
        close(trainer);
        EXPECT_FALSE(trainer.isVisible()) << name;
        EXPECT_FALSE(trainer.clock_timer->isActive()) << name;
        EXPECT_FALSE(trainer.advance_timer->isActive()) << name;
        const QString status = trainer.status_label->text();
        // The wait gives any stray timer a chance to fire. The tick is then called directly, and
        // neither it nor the timers may move the status or the saved resume index, which stays at
        // 1, the puzzle shown at closing.
        QTest::qWait(50);
        trainer.session().tick();
        EXPECT_EQ(PuzzleDatabase().resume_index(id), 1) << name;
        EXPECT_EQ(trainer.status_label->text(), status) << name;
    }
}

TEST_F(TrainingWindows, RealEngineAcceptsTheOtherMateThroughCheckMyMove) {
    const QString engine = answering_marovant();
    if (engine.isEmpty())
        GTEST_SKIP() << "the built marovant does not answer";
    // Ra8# and Re8# both mate; the book line has only the first.
    const qint64 id = stored_set(entry("6k1/5ppp/8/8/8/8/8/R3R1K1 w - - 0 1", "1. Ra8#"));
    TacticsTrainer trainer(puzzles::default_db_path(), id, "Drill", engine);
    trainer.set_prompts(&prompts_);
    // Re8# is not the book move, so the trainer first rejects it; Check then asks the engine,
    // which finds that it mates as well.
    emit trainer.board->move_made(*chess::Move::from_uci("e1e8"));
    EXPECT_EQ(trainer.status_label->text(), QString::fromUtf8("Not the move \u2014 try again."));
    ASSERT_TRUE(trainer.check_button->isEnabled());
    trainer.check_button->click();
    EXPECT_EQ(trainer.status_label->text(), QString::fromUtf8("Solved \u2014 100%")) << prompts_.last_box().toStdString();
    EXPECT_EQ(trainer.detail_label->text(), "Re8# (first attempt). Not the book line, but it mates too (mate in 1).");
}

// What marovant printed for that puzzle with MultiPV 6 when a stop ("go nodes
// 9365") came during the second line of depth 6. The mates change places from
// one depth to the next, so slot 1 of depth 6 repeats slot 2 of depth 5; the
// judge still has to see both of them.
TEST_F(TrainingWindows, CheckMyMoveJudgesEveryMoveOfASearchStoppedInAnIteration) {
    // Only the first line of depth 6 was printed before the stop, and it holds a1a8; e1e8 appears
    // only at depth 5. Judging from the last depth alone would miss the played move.
    FakeEngineDir engine("info depth 5 seldepth 6 multipv 1 score mate 1 nodes 4009 pv e1e8\n"
                         "info depth 5 seldepth 6 multipv 2 score mate 1 nodes 4011 pv a1a8\n"
                         "info depth 5 seldepth 6 multipv 3 score cp 1169 nodes 4300 pv a1a7 g7g5 e1e7 h7h5 e7f7\n"
                         "info depth 5 seldepth 6 multipv 4 score cp 1169 nodes 4486 pv e1e7 g7g5 a1a7 h7h5 e7f7\n"
                         "info depth 5 seldepth 7 multipv 5 score cp 1045 nodes 6275 pv g1f2 f7f5 f2g3 g8f7 a1a7\n"
                         "info depth 5 seldepth 8 multipv 6 score cp 1056 nodes 9315 pv e1d1 g8f8 a1a7 h7h5 d1d7\n"
                         "info depth 6 seldepth 8 multipv 1 score mate 1 nodes 9360 pv a1a8\n"
                         "default a1a8\n");
    if (!engine.available())
        GTEST_SKIP() << "the fake engine was not built";
    const qint64 id = stored_set(entry("6k1/5ppp/8/8/8/8/8/R3R1K1 w - - 0 1", "1. Ra8#"));
    TacticsTrainer trainer(puzzles::default_db_path(), id, "Drill", engine.path());
    trainer.set_prompts(&prompts_);
    emit trainer.board->move_made(*chess::Move::from_uci("e1e8"));
    ASSERT_TRUE(trainer.check_button->isEnabled());
    trainer.check_button->click();
    EXPECT_EQ(trainer.status_label->text(), QString::fromUtf8("Solved \u2014 100%")) << prompts_.last_box().toStdString();
    EXPECT_EQ(trainer.detail_label->text(), "Re8# (first attempt). Not the book line, but it mates too (mate in 1).");
}

TEST_F(TrainingWindows, TacticsTrainingOpensTheLibraryBehindTheDimmingSheet) {
    MainWindow window;
    window.set_prompts(&prompts_);
    // Actions are looked up by their menu text.
    QAction* entry_action = window.actions.value("Tactics training...");
    ASSERT_TRUE(entry_action);
    EXPECT_TRUE(entry_action->isEnabled());
    bool sheet_seen = false;
    // run_dialog is replaced, so the check runs while the library would be on screen. The sheet
    // must be visible, let mouse events through and cover the whole window. Accepting returns at
    // once.
    window.run_dialog = [&](QDialog& dialog) {
        auto* sheet = window.findChild<QWidget*>("dimming_sheet");
        sheet_seen = sheet && sheet->isVisible() && sheet->testAttribute(Qt::WA_TransparentForMouseEvents) &&
                     sheet->geometry() == window.rect();
        EXPECT_TRUE(qobject_cast<TrainingSets*>(&dialog));
        return int(QDialog::Accepted);
    };
    window.show();
    entry_action->trigger();
    EXPECT_TRUE(sheet_seen);
    EXPECT_FALSE(window.findChild<QWidget*>("dimming_sheet"));

    // A store that cannot be opened: a warning, and the sheet is gone too.
    QFile::remove(puzzles::default_db_path());
    // A folder at the store's path makes opening fail. The warning must still be shown and the
    // sheet taken down.
    QDir().mkpath(puzzles::default_db_path());
    entry_action->trigger();
    EXPECT_TRUE(prompts_.last_box().startsWith("Tactics training|Could not open the training store:\n"));
    EXPECT_FALSE(window.findChild<QWidget*>("dimming_sheet"));
}

// Each of the seven candidates is made executable, then the test removes them highest first, so
// each call must return the next in priority. A non-executable file and a folder are passed over,
// and with no candidate left the play engine's path comes back.
TEST(JudgingEngine, FirstExecutableOfTheCandidatesElseThePlayEngine) {
    QTemporaryDir root;
    const QDir r(root.path());
    auto executable = [&](const QString& rel) {
        const QString path = r.filePath(rel);
        write_file(path, "#!/bin/sh\n");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    };
    const QString app = r.filePath("app"), res = r.filePath("res"), games = r.filePath("games");
    // A colon-separated search path with p1 before p2.
    const QString path_env = r.filePath("p1") + ":" + r.filePath("p2");
    auto find = [&] { return judging_engine::find(app, res, path_env, games, "/play/engine"); };
    EXPECT_EQ(find(), "/play/engine");
    write_file(r.filePath("app/marovant"), "not executable");
    EXPECT_EQ(find(), "/play/engine");
    QDir().mkpath(r.filePath("p2/stockfish"));  // a folder is no engine
    EXPECT_EQ(find(), "/play/engine");
    QDir().rmdir(r.filePath("p2/stockfish"));
    // Highest priority first.
    const QStringList candidates{"app/bin/Release/stockfish", "res/bin/Release/stockfish", "p1/stockfish",
                                 "p2/stockfish", "games/stockfish", "app/bin/Release/marovant", "app/marovant"};
    for (const QString& c : candidates)
        executable(c);
    for (const QString& c : candidates) {
        EXPECT_EQ(find(), r.filePath(c));
        QFile::remove(r.filePath(c));
    }
    EXPECT_EQ(find(), "/play/engine");
}

TEST(DimmingSheet, CoversTheWindowWhileItLives) {
    QWidget window;
    window.resize(300, 200);
    window.show();
    {
        DimmingSheet sheet(&window);
        ASSERT_TRUE(sheet.widget());
        EXPECT_EQ(sheet.widget()->geometry(), window.rect());
        window.resize(400, 250);
        EXPECT_EQ(sheet.widget()->geometry(), window.rect());
    }
    // Destroying the sheet removes its widget, leaving the window with no children.
    EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());
}

}  // namespace
