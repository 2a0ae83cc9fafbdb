// Games against one engine: start-up handshake, moves, end of game, pause,
// takeback and the GUI's own book, against the scripted fake engine.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <functional>
#include <utility>

#include "chess_gui/gui_log.h"
#include "chess_gui/paths.h"
#include "chess_gui/uci_engine.h"
#include "controller_harness.h"
#include "fake_engine_dir.h"

namespace {

using chess::Color;

const char* const kFoolsMate = "name Fake\nline f2f3 e7e5 g2g4 d8h4\n";

// Returns the tail of `all` from the first line equal to `first`, or an empty list when no line
// matches (indexOf gives -1). The takeback test uses it to compare only what the engine received
// from "stop" on, whatever the handshake sent before.
QStringList lines_from(const QStringList& all, const QString& first) {
    const int at = all.indexOf(first);
    return at < 0 ? QStringList{} : all.mid(at);
}

// Counts lines starting with `prefix`; each bool adds 0 or 1. For example {"go movetime 50",
// "position startpos", "go movetime 50"} with "go " gives 2.
int count_prefix(const QStringList& lines, const QString& prefix) {
    int n = 0;
    for (const QString& l : lines) n += l.startsWith(prefix);
    return n;
}

// The expected command list is compared whole, so any extra setoption, a missing one or a change
// of order fails the test; Threads is advertised by the script yet does not appear in the expected
// list.
TEST(GameAgainstEngine, HandshakeSendsOnlyAdvertisedOptionsThenTheFirstRequest) {
    FakeEngineDir dir(
        "name Fake\n"
        "option name Hash type spin default 256 min 1 max 2048\n"
        "option name Threads type spin default 1 min 1 max 64\n"
        "option name OwnBook type check default false\n"
        "option name BookFile type string default champions.bin\n"
        "option name Style type combo default PeSTO var PeSTO var Linear\n"
        "option name SyzygyPath type string default <empty>\n"
        "line e2e4\n");
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    // An empty champions.bin in the application folder gives the engine's default BookFile an
    // existing file, and the expected handshake then sends its full path followed by OwnBook true.
    QFile book(QDir(paths::app_dir()).filePath("champions.bin"));
    ASSERT_TRUE(book.open(QIODevice::WriteOnly));
    book.close();
    GameController& c = *h.controller;
    c.set_engine_path(dir.path());
    c.new_game(NewGameSettings{Color::Black, 2, 60000, 1000, 0, "Linear", 64, 1, "", "/tb"});
    ASSERT_TRUE(h.wait_for_status("Game started!"));
    // With the clock stopped, no elapsed time is taken off: 60000 ms plus the 1000 ms increment
    // gives exactly 61000 for White after its first move.
    c.test_stop_clock();  // so the increment below is exact
    // The user plays Black, so the engine moves first and the history holds exactly its one move.
    ASSERT_TRUE(wait_until([&] { return c.move_history().size() == 1; }));
    EXPECT_EQ(dir.received(), (QStringList{
        "uci",
        "setoption name Hash value 64",
        "setoption name BookFile value " + QDir(paths::app_dir()).filePath("champions.bin"),
        "setoption name OwnBook value true",
        "setoption name Style value Linear",
        "setoption name SyzygyPath value /tb",
        "ucinewgame",
        "isready",
        "position startpos",
        "go wtime 60000 btime 60000 winc 1000 binc 1000 depth 4",
    }));
    EXPECT_EQ(c.move_history()[0].san, "e4");
    // The increment goes to the side that moved.
    EXPECT_EQ(c.white_time_ms(), 61000);
}

// The same four-ply script serves both colours: the user plays the two plies of its side and the
// fake engine supplies the other two, so each case ends with Black's queen mating on h4.
TEST(GameAgainstEngine, ShortGamesToMateInBothColours) {
    struct Case {
        Color user;
        std::vector<const char*> user_moves;
    };
    const Case cases[] = {{Color::White, {"f2f3", "g2g4"}}, {Color::Black, {"e7e5", "d8h4"}}};
    for (const auto& c : cases) {
        FakeEngineDir dir(kFoolsMate);
        if (!dir.available()) GTEST_SKIP() << "fake engine not built";
        ControllerHarness h;
        GameController& gc = *h.controller;
        ASSERT_TRUE(h.start_game(dir.path(), c.user, DEFAULT_ELO_LEVEL, 0, 50));
        for (const char* m : c.user_moves) {
            // Each user move waits until it is the user's turn or the game has ended, so no move
            // is sent while the engine is still to answer.
            ASSERT_TRUE(wait_until([&] { return gc.board().turn() == c.user || !gc.game_active(); }));
            h.user_move(m);
        }
        ASSERT_TRUE(wait_until([&] { return !h.game_overs.isEmpty(); }));
        // Exactly one game-over text is expected, so the end of the game is reported once and not
        // again when the engine's last move is taken.
        EXPECT_EQ(h.game_overs, QStringList{"Checkmate! Black wins!"});
        EXPECT_FALSE(gc.game_active());
        EXPECT_EQ(gc.move_history().size(), 4);
        EXPECT_EQ(gc.move_history().last().san, "Qh4#");
        // Fixed move time: every request says so and carries no depth at full strength.
        EXPECT_EQ(count_prefix(dir.received(), "go movetime 50"), 2);
        // Four plies mean two engine moves per case; two "go " lines in all, both of them "go
        // movetime 50", leave no room for any other request form.
        EXPECT_EQ(count_prefix(dir.received(), "go "), 2);
    }
}

TEST(GameAgainstEngine, TakebackWhileThinkingNeverPlaysTheStoppedSearchsAnswer) {
    // The answer at ply 3 (a7a6) is legal after the takeback too; it must not be played,
    // nor the line the stopped search reports with it shown.
    FakeEngineDir dir("name Fake\nline f2f3 e7e5 g2g4 a7a6\ndelay_at 3 5000\nstop_info depth 9 score cp -300 pv a7a6\n");
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    GameController& c = *h.controller;
    // The info spy must stay empty because the only info line comes from the stopped search; the
    // outdated spy must fire once, at the takeback.
    QSignalSpy infos(&c, &GameController::engine_info);
    QSignalSpy outdated(&c, &GameController::engine_output_outdated);
    ASSERT_TRUE(h.start_game(dir.path(), Color::White, DEFAULT_ELO_LEVEL, 0, 50));
    h.user_move("f2f3");
    ASSERT_TRUE(wait_until([&] { return c.move_history().size() == 2; }));
    h.user_move("g2g4");
    // A second "go " means the engine is now searching the position after 1.f3 e5 2.g4, which is
    // the search the takeback interrupts.
    ASSERT_TRUE(wait_until([&] { return count_prefix(dir.received(), "go ") == 2; }));
    EXPECT_TRUE(c.engine_thinking());
    ASSERT_TRUE(c.takeback());
    EXPECT_TRUE(h.said("Move taken back"));
    EXPECT_EQ(outdated.size(), 1);
    // g4 and e5 went back: the engine is to move after 1.f3 and is asked afresh
    // once the stopped search has answered.
    EXPECT_EQ(c.move_history().size(), 1);
    ASSERT_TRUE(wait_until([&] { return c.move_history().size() == 2; }));
    EXPECT_EQ(c.move_history()[1].san, "e5");
    // After "stop" the controller sends only the new position and one fresh request; nothing
    // follows from the stopped search's bestmove.
    EXPECT_EQ(lines_from(dir.received(), "stop"),
              (QStringList{"stop", "position startpos moves f2f3", "go movetime 50"}));
    // The 100 ms wait gives any late answer time to arrive; the history must still hold two moves
    // with White to move.
    QTest::qWait(100);
    EXPECT_EQ(c.move_history().size(), 2);
    EXPECT_EQ(c.board().turn(), Color::White);
    EXPECT_TRUE(infos.isEmpty());
}

TEST(GameAgainstEngine, ABestMoveFromAReplacedEngineIsNeverPlayed) {
    // The old engine answers d2d4 while it is being shut down (it ignores "quit");
    // in the new game that move would be legal for the engine, which plays White.
    FakeEngineDir old_dir("name Old\nline f2f3 d2d4\ndelay_at 1 300\nignore_quit\n");
    FakeEngineDir new_dir("name New\nline g1f3\n");
    if (!old_dir.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    GameController& c = *h.controller;
    ASSERT_TRUE(h.start_game(old_dir.path(), Color::White));
    h.user_move("f2f3");
    // The engine swap happens while the old engine is searching, so its late bestmove arrives
    // during or after the new game's start-up.
    ASSERT_TRUE(wait_until([&] { return c.engine_thinking(); }));
    c.set_engine_path(new_dir.path());
    // The user plays Black here, so the new engine plays White and its first move must be Nf3 from
    // its own script, never the old engine's d4.
    c.new_game(game_settings(Color::Black, DEFAULT_ELO_LEVEL, 0, 0, 50));
    ASSERT_TRUE(wait_until([&] { return c.move_history().size() == 1; }));
    EXPECT_EQ(c.move_history()[0].san, "Nf3");
}

TEST(GameAgainstEngine, TakebackNeedsTwoEntries) {
    FakeEngineDir dir(kFoolsMate);
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    GameController& c = *h.controller;
    // With no game running there is no history to take back.
    EXPECT_FALSE(c.takeback());  // no game
    c.set_engine_path(dir.path());
    c.new_game(game_settings(Color::Black, DEFAULT_ELO_LEVEL, 0, 0, 50));
    ASSERT_TRUE(wait_until([&] { return c.move_history().size() == 1; }));
    // One entry, the engine's f3, is not enough: a takeback removes a user move and an engine move
    // together.
    EXPECT_FALSE(c.takeback());
    h.user_move("e7e5");
    ASSERT_TRUE(wait_until([&] { return c.move_history().size() == 3; }));
    // After 1.f3 e5 2.g4 the takeback removes g4 and e5, leaving 1.f3 with Black, the user, to
    // move.
    ASSERT_TRUE(c.takeback());
    EXPECT_EQ(c.move_history().size(), 1);
    EXPECT_EQ(c.board().turn(), Color::Black);
    EXPECT_EQ(c._position_string(), "startpos moves f2f3");
}

TEST(GameAgainstEngine, UnreadableAndIllegalAnswersAreReportedAndNotPlayed) {
    // Each case answers ply 1 with one move: "0000" and e7e4 are readable but not legal in the
    // position, while "zz" cannot be read as a move at all, and each gives its own status text.
    const std::pair<const char*, const char*> cases[] = {
        {"answer 1 0000", "Illegal engine move: 0000"},
        {"answer 1 e7e4", "Illegal engine move: e7e4"},
        {"answer 1 zz", "Invalid engine move: zz"},
    };
    for (const auto& [script, status] : cases) {
        FakeEngineDir dir(QString("name Fake\n") + script + "\n");
        if (!dir.available()) GTEST_SKIP() << "fake engine not built";
        ControllerHarness h;
        GameController& c = *h.controller;
        ASSERT_TRUE(h.start_game(dir.path(), Color::White, DEFAULT_ELO_LEVEL, 0, 50));
        h.user_move("e2e4");
        ASSERT_TRUE(h.wait_for_status(status)) << status;
        // The bad answer is not played and not asked for again: the history keeps only e2e4, the
        // game stays active and exactly one "go " was sent.
        EXPECT_EQ(c.move_history().size(), 1);
        EXPECT_TRUE(c.game_active());
        EXPECT_EQ(count_prefix(dir.received(), "go "), 1);
    }
}

TEST(GameAgainstEngine, ClocksFallAndUnlimitedGamesRunNone) {
    FakeEngineDir dir(kFoolsMate);
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    GameController& c = *h.controller;
    // With time and move time both zero no clock runs, so a 100 ms tick leaves White's clock at 0
    // without ending the game.
    ASSERT_TRUE(h.start_game(dir.path(), Color::White, 0, 0, 0));  // unlimited, "Beginner"
    c.test_tick_clock(100);
    EXPECT_EQ(c.white_time_ms(), 0);
    EXPECT_TRUE(c.game_active());
    h.user_move("f2f3");
    ASSERT_TRUE(wait_until([&] { return count_prefix(dir.received(), "go ") == 1; }));
    // An unlimited game still sends the wtime/btime form, with every time and increment at zero.
    EXPECT_TRUE(dir.received().contains("go wtime 0 btime 0 winc 0 binc 0 depth 1"));
    EXPECT_EQ(c._anim_duration_ms(), 250);

    ASSERT_TRUE(h.start_game(dir.path(), Color::White, DEFAULT_ELO_LEVEL, 60000, 0));
    // Ticking by the clock's value minus 150 leaves 150 ms; the next 100 ms tick leaves 50 and the
    // game goes on, and the one after would go below zero, so the clock stops at 0 and White loses
    // on time.
    c.test_tick_clock(c.white_time_ms() - 150);
    EXPECT_EQ(c.white_time_ms(), 150);
    c.test_tick_clock(100);
    EXPECT_TRUE(c.game_active());
    c.test_tick_clock(100);
    EXPECT_EQ(c.white_time_ms(), 0);
    EXPECT_FALSE(c.game_active());
    EXPECT_FALSE(c.clock_running());
    EXPECT_EQ(h.game_overs, QStringList{"Black wins on time!"});
}

TEST(GameAgainstEngine, TheClockTakesTheTimeThatReallyPassed) {
    FakeEngineDir dir(kFoolsMate);
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    GameController& c = *h.controller;
    ASSERT_TRUE(h.start_game(dir.path(), Color::White, DEFAULT_ELO_LEVEL, 60000, 0));
    // The user plays White, so once White's time drops below 60000 the clock is known to be
    // running.
    ASSERT_TRUE(wait_until([&] { return c.white_time_ms() < 60000; }));  // the user's clock runs
    // A loaded machine holds the event loop up for 700 ms: the next tick comes
    // late, once, and must take all of that time, not one 100 ms step.
    const qint64 before = c.white_time_ms();
    // Sleeping on the main thread blocks the event loop, so no clock tick can fire for these 700
    // ms and the next tick must charge the whole gap.
    QThread::msleep(700);
    ASSERT_TRUE(wait_until([&] { return c.white_time_ms() != before; }));
    EXPECT_GE(before - c.white_time_ms(), 700);
    // Paused time never counts: the first tick after resuming takes only the time since.
    c.toggle_pause();
    // One second passes while paused; if paused time were charged, the first tick after resuming
    // would take over 1000 ms instead of no more than the time measured since resuming.
    QThread::msleep(1000);
    const qint64 paused_at = c.white_time_ms();
    QElapsedTimer since_resume;
    since_resume.start();
    c.toggle_pause();
    ASSERT_TRUE(wait_until([&] { return c.white_time_ms() != paused_at; }));
    EXPECT_LE(paused_at - c.white_time_ms(), since_resume.elapsed());
}

TEST(GameAgainstEngine, StoppingAGameDropsTheHeldEngineMove) {
    FakeEngineDir dir(kFoolsMate);
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    GameController& c = *h.controller;
    // A ten-minute game holds engine moves for over a second.
    ASSERT_TRUE(h.start_game(dir.path(), Color::White, DEFAULT_ELO_LEVEL, 600000, 0));
    h.user_move("f2f3");
    // The engine's answer is held before it is played, which gives the test a moment in which the
    // move exists but is not on the board yet.
    ASSERT_TRUE(wait_until([&] { return c.test_engine_move_held(); }));
    EXPECT_TRUE(c.engine_thinking());
    // Stopping the game discards the held move and destroys the engine, so the history keeps only
    // the user's f3.
    c.stop_game();
    EXPECT_FALSE(c.test_engine_move_held());
    EXPECT_EQ(c.engine(), nullptr);
    EXPECT_EQ(c.move_history().size(), 1);
}

TEST(GameAgainstEngine, PauseStopsTheSearchAndResumeGoesOn) {
    // Ply 1, the engine's e5, is delayed 5000 ms, so the engine is surely still searching when the
    // game is paused.
    FakeEngineDir dir("name Fake\nline f2f3 e7e5 g2g4 d8h4\ndelay_at 1 5000\n");
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    GameController& c = *h.controller;
    ASSERT_TRUE(h.start_game(dir.path(), Color::White, DEFAULT_ELO_LEVEL, 0, 50));
    h.user_move("f2f3");
    ASSERT_TRUE(wait_until([&] { return count_prefix(dir.received(), "go ") == 1; }));
    // Pausing stops the search and the clock; the engine's reply to the stop is a move for the
    // unchanged position, so it is played rather than dropped.
    c.toggle_pause();
    EXPECT_TRUE(c.paused());
    EXPECT_TRUE(h.said("Game paused"));
    EXPECT_FALSE(c.clock_running());
    // The stopped search's answer belongs to this position and is played.
    ASSERT_TRUE(wait_until([&] { return c.move_history().size() == 2; }));
    // A move made while paused is ignored, so the history stays at two and the same move is made
    // again after resuming.
    h.user_move("g2g4");  // no moves while paused
    EXPECT_EQ(c.move_history().size(), 2);
    c.toggle_pause();
    EXPECT_TRUE(h.said("Game resumed"));
    EXPECT_TRUE(c.clock_running());
    h.user_move("g2g4");
    ASSERT_TRUE(wait_until([&] { return !h.game_overs.isEmpty(); }));
    EXPECT_EQ(h.game_overs, QStringList{"Checkmate! Black wins!"});
}

// A window draws the clocks on clock_updated alone, so that signal must come with
// every change of which clock runs: moves, a new position, and each way a game ends.
TEST(GameAgainstEngine, TheClockSignalFollowsEveryChangeOfTheRunningClock) {
    // Each engine answer is delayed 200 ms, so the check after the user's move sees Black's clock
    // running before the engine has replied.
    FakeEngineDir dir("name Fake\nline f2f3 e7e5 g2g4 d8h4\ndelay 200\n");
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    GameController& c = *h.controller;
    using Running = std::pair<bool, bool>;  // White's clock, Black's clock
    const auto running = [&] { return Running{c.clock_active(Color::White), c.clock_active(Color::Black)}; };
    Running drawn{false, false};
    // The handler stores the running state at each clock_updated, so a step that changes which
    // clock runs without emitting the signal leaves `drawn` behind `running()`.
    QObject::connect(&c, &GameController::clock_updated, [&] { drawn = running(); });
    struct Step {
        const char* name;
        std::function<void()> act;
        Running expected;
    };
    // Expected pairs: the user as White starts White's clock, the user's move passes it to Black,
    // a White-to-move position gives it back, resigning stops both, the user as Black starts the
    // engine's White clock, and stopping ends both.
    const Step steps[] = {
        {"game started", [&] { ASSERT_TRUE(h.start_game(dir.path(), Color::White)); }, {true, false}},
        {"user moved", [&] { h.user_move("f2f3"); }, {false, true}},
        {"position set with White to move", [&] { ASSERT_TRUE(c.set_up_position("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1")); },
         {true, false}},
        {"resigned", [&] { c.resign(Color::Black); }, {false, false}},
        {"next game started", [&] { ASSERT_TRUE(h.start_game(dir.path(), Color::Black)); }, {true, false}},
        {"stopped", [&] { c.stop_game(); }, {false, false}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(running(), step.expected) << step.name;
        EXPECT_EQ(drawn, step.expected) << step.name;
    }
}

TEST(GameAgainstEngine, ResumeDuringStartUpAsksNothingAndRunsNoClock) {
    // The scripted engine never answers "isready", so start-up stays unfinished for the whole
    // test.
    FakeEngineDir dir("name Slow\nno_readyok\n");
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    GameController& c = *h.controller;
    c.set_engine_path(dir.path());
    c.new_game(game_settings(Color::Black, DEFAULT_ELO_LEVEL, 60000, 0, 0));  // the engine has the move
    ASSERT_TRUE(wait_until([&] { return dir.received().contains("isready"); }));
    // Pausing and resuming before start-up has finished must not count as the engine's turn
    // beginning: no clock starts and neither "position" nor "go" is sent.
    c.toggle_pause();
    c.toggle_pause();
    EXPECT_TRUE(h.said("Game resumed"));
    EXPECT_FALSE(c.clock_running());
    EXPECT_FALSE(c.engine_thinking());
    QTest::qWait(100);
    EXPECT_EQ(count_prefix(dir.received(), "go "), 0);
    EXPECT_EQ(count_prefix(dir.received(), "position "), 0);
}

TEST(GameAgainstEngine, AMoveDuringStartUpIsAnsweredOnceTheEngineIsReady) {
    FakeEngineDir dir("name Slow\nno_readyok\nline f2f3 e7e5 g2g4 d8h4\n");
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    GameController& c = *h.controller;
    c.set_engine_path(dir.path());
    c.new_game(game_settings(Color::White, DEFAULT_ELO_LEVEL, 0, 0, 50));
    ASSERT_TRUE(wait_until([&] { return dir.received().contains("isready"); }));
    // The user's move is recorded at once, but the engine is not asked until it is ready; the 100
    // ms wait checks that no "go " slipped out.
    h.user_move("f2f3");
    ASSERT_EQ(c.move_history().size(), 1);
    QTest::qWait(100);
    EXPECT_EQ(count_prefix(dir.received(), "go "), 0);
    // Setting the flag by hand stands in for the engine's answer, which lets start-up finish,
    // report the game as started and ask for exactly one move.
    c.engine()->_got_readyok = true;  // the engine is ready at last
    ASSERT_TRUE(h.wait_for_status("Game started!"));
    ASSERT_TRUE(wait_until([&] { return c.move_history().size() == 2; }));
    EXPECT_EQ(c.move_history()[1].san, "e5");
    QTest::qWait(100);
    EXPECT_EQ(count_prefix(dir.received(), "go "), 1);
}

TEST(GameAgainstEngine, GuiBookMovesComeWithoutHoldAndEndWithOutOfBook) {
    FakeEngineDir dir("name Fake\nline e2e4 e7e5 g1f3\n");
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    // One book entry: the start position plays e2e4 (Polyglot key 463b96181691fc9c).
    const QString book_path = h.root.filePath("one.bin");
    QFile book(book_path);
    ASSERT_TRUE(book.open(QIODevice::WriteOnly));
    book.write(QByteArray::fromHex("463b96181691fc9c" "031c" "0001" "00000000"));
    book.close();
    GameController& c = *h.controller;
    c.set_engine_path(dir.path());
    NewGameSettings settings = game_settings(Color::Black, DEFAULT_ELO_LEVEL, 0, 0, 50);
    settings.book_path = book_path;
    c.new_game(settings);
    // The book move is played and named in the status without any "go " reaching the engine.
    ASSERT_TRUE(h.wait_for_status("Book: e4"));
    EXPECT_EQ(c.move_history().size(), 1);
    EXPECT_EQ(count_prefix(dir.received(), "go "), 0);
    h.user_move("e7e5");
    // The book has no entry after 1.e4 e5, so the controller says so and asks the engine, which
    // answers Nf3 from its script.
    ASSERT_TRUE(h.wait_for_status("Out of book"));
    ASSERT_TRUE(wait_until([&] { return c.move_history().size() == 3; }));
    EXPECT_EQ(c.move_history()[2].san, "Nf3");

    // A book path that does not exist is reported, the engine plays the first move itself and the
    // controller keeps no book path afterwards.
    settings.book_path = h.root.filePath("none.bin");
    c.new_game(settings);
    ASSERT_TRUE(h.wait_for_status("Book not found: " + h.root.filePath("none.bin")));
    ASSERT_TRUE(wait_until([&] { return c.move_history().size() == 1; }));
    EXPECT_TRUE(c._gui_book_path().isEmpty());
}

TEST(GameAgainstEngine, AnEngineThatCannotStartLeavesNoGameStanding) {
    ControllerHarness h;
    GameController& c = *h.controller;
    QSignalSpy failures(&c, &GameController::engine_failed);
    // No file exists at this path, so starting the engine fails straight away.
    c.set_engine_path(h.root.filePath("missing_engine"));
    c.new_game();
    EXPECT_TRUE(h.said("Failed to start engine!"));
    // The failure is reported once, through the status text and through engine_failed with the
    // same words.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0][0].toString(), "Failed to start engine!");
    EXPECT_FALSE(c.game_active());
    EXPECT_EQ(c.engine(), nullptr);
    // With no game standing, a user move is ignored and the history stays empty.
    h.user_move("e2e4");
    EXPECT_TRUE(c.move_history().isEmpty());
}

TEST(EngineStartup, MatchWhoseSecondEngineNeverAnswersTimesOut) {
    FakeEngineDir good("name Good\noption name Style type string default PeSTO\n");
    FakeEngineDir mute("name Mute\nno_uciok\n");
    if (!good.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    LogCapture log;
    GameController& c = *h.controller;
    // Drive the polls by hand: the same steps as the 100 ms timer, without the ten seconds.
    // The timer's step is an hour, so it takes none of them while the engines start.
    c.test_set_startup_poll_ms(3600 * 1000);
    c.start_engine_match(match_settings(good.path(), mute.path(), 2, 0, 0, 50));
    // The first engine has answered "uci" and the second is running but mute, so start-up waits on
    // the second's uciok.
    ASSERT_TRUE(wait_until([&] { return c.engine() && c.engine()->_got_uciok && c.engine2() && c.engine2()->is_alive(); }));
    ASSERT_TRUE(c.starting_engines());
    // One hundred and one polls cross the start-up limit and end start-up with a timeout.
    for (int i = 0; i < 101; ++i) c.test_poll_startup();
    EXPECT_TRUE(h.said("Engine startup timed out!"));
    const QStringList polls = log.matching("[POLL #");
    // The expected 11 log lines for 101 polls run from #1 to #101, all still in the wait_uciok
    // phase.
    ASSERT_EQ(polls.size(), 11);
    EXPECT_EQ(polls[0], "[POLL #1] phase=wait_uciok e1(uci=True rdy=False alive=True) e2(uci=False rdy=False alive=True)");
    EXPECT_TRUE(polls[10].startsWith("[POLL #101] phase=wait_uciok"));
    EXPECT_FALSE(c.starting_engines());
    // Start-up never left wait_uciok, so the engine that did answer was sent no options and no
    // "isready".
    EXPECT_EQ(count_prefix(good.received(), "setoption"), 0);
    EXPECT_FALSE(good.received().contains("isready"));
    // Nobody can play the game: the match ends as Stop ends it.
    EXPECT_FALSE(c.match_active());
    EXPECT_FALSE(c.game_active());
    EXPECT_FALSE(c.engine_vs_engine());
    EXPECT_EQ(c.engine(), nullptr);
}

TEST(EngineStartup, ATournamentWhoseParticipantNeverAnswersEndsWhole) {
    FakeEngineDir good("name Good\n");
    FakeEngineDir mute("name Mute\nno_uciok\n");
    if (!good.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    GameController& c = *h.controller;
    TournamentSettings t;
    // The second of three participants never answers "uci", and the whole tournament must end with
    // it instead of going on without it.
    t.participants = {TournamentParticipant(good.path(), "PeSTO", "Good"), TournamentParticipant(mute.path(), "PeSTO", "Mute"),
                      TournamentParticipant(good.path(), "Linear", "Good 2")};
    c.test_set_startup_poll_ms(3600 * 1000);  // only the polls below count
    c.start_tournament(t);
    // Polling starts only once the second engine's process is running, so the timeout is about its
    // silence and not about its launch.
    ASSERT_TRUE(wait_until([&] { return c.engine2() && c.engine2()->is_alive(); }));
    for (int i = 0; i < 101; ++i) c.test_poll_startup();
    EXPECT_TRUE(h.said("Engine startup timed out!"));
    EXPECT_FALSE(c.tournament_active());
    EXPECT_FALSE(c.match_active());
    EXPECT_FALSE(c.game_active());
    EXPECT_FALSE(c.test_match_pause_pending());
    // No game was finished, so no PGN was saved.
    EXPECT_TRUE(h.saved_pgns.isEmpty());
}

// An engine that goes away is never silent: the game stops where it was, its
// record kept, and the failure is told once.
struct EngineFailure : ::testing::Test {
    // Waits for the first failure, then 50 ms more so a second report of the same failure would be
    // seen; exactly one report with this text, in signal and status, and no game, clock or
    // start-up left running.
    void expect_stopped_with(const QString& text) {
        ASSERT_TRUE(wait_until([&] { return failures.size() >= 1; }));
        QTest::qWait(50);  // nothing more is reported for the same failure
        ASSERT_EQ(failures.size(), 1);
        EXPECT_EQ(failures[0][0].toString(), text);
        EXPECT_TRUE(h.said(text));
        EXPECT_FALSE(c.game_active());
        EXPECT_FALSE(c.clock_running());
        EXPECT_FALSE(c.starting_engines());
    }
    // Members are set up in the order declared, so the harness exists before `c` binds to its
    // controller and the spy connects to it.
    ControllerHarness h;
    GameController& c = *h.controller;
    QSignalSpy failures{&c, &GameController::engine_failed};
};

TEST_F(EngineFailure, AnEngineThatExitsMidGameStopsTheGameAndItsClocks) {
    // The engine exits with code 3 when asked for ply 4, the answer after the user's b8c6, so the
    // record holds four moves when it dies.
    FakeEngineDir dir("name Fake\nline e2e4 e7e5 g1f3\nexit_at 4 3\n");
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    ASSERT_TRUE(h.start_game(dir.path(), Color::Black, DEFAULT_ELO_LEVEL, 60000, 50));
    ASSERT_TRUE(wait_until([&] { return c.move_history().size() == 1; }));
    h.user_move("e7e5");
    ASSERT_TRUE(wait_until([&] { return c.move_history().size() == 3; }));
    h.user_move("b8c6");
    expect_stopped_with("Engine stopped unexpectedly (exit code 3)");
    EXPECT_EQ(c.move_history().size(), 4);  // the record stays and can be saved
    const int gos = count_prefix(dir.received(), "go ");
    // A tick far beyond the 60000 ms budget neither asks the dead engine for a move nor ends the
    // game on time, because the clocks were stopped with the game.
    c.test_tick_clock(100000);
    EXPECT_EQ(count_prefix(dir.received(), "go "), gos);
    EXPECT_TRUE(h.game_overs.isEmpty());  // no flag falls for the dead engine
    // The record stays and can still be saved after the failure.
    EXPECT_TRUE(c.save_pgn(h.root.filePath("kept.pgn")));
}

TEST_F(EngineFailure, AProgramThatEndsAtOnceOrNeverSpeaksUci) {
    // Both programs are used as engines that cannot play, so the test needs them at these paths.
    if (!QFile::exists("/bin/false") || !QFile::exists("/bin/cat")) GTEST_SKIP() << "no /bin/false or /bin/cat";
    c.set_engine_path("/bin/false");
    c.new_game(game_settings(Color::White));
    expect_stopped_with("Engine stopped unexpectedly (exit code 1)");

    // The spy is cleared so the second check counts only the second failure.
    failures.clear();
    c.set_engine_path("/bin/cat");  // echoes "uci", never answers it
    c.new_game(game_settings(Color::White));
    ASSERT_TRUE(c.starting_engines());
    // The program keeps running without answering "uci", so start-up only ends through the polls,
    // which then time it out and drop the engine.
    for (int i = 0; i < 101; ++i) c.test_poll_startup();
    expect_stopped_with("Engine startup timed out!");
    EXPECT_EQ(c.engine(), nullptr);
}

TEST_F(EngineFailure, AMatchEngineThatExitsEndsTheMatchAndKeepsItsFinishedGames) {
    // Engine 2 mates as Black in game 1 and exits at its first move as White in game 2.
    FakeEngineDir first("name First\nline f2f3 e7e5 g2g4 d8h4\n");
    // The second engine exits with code 4 at ply 0 of game 2, where it plays White and must move
    // first.
    FakeEngineDir second("name Second\nline f2f3 e7e5 g2g4 d8h4\nexit_at 0 4\n");
    if (!first.available()) GTEST_SKIP() << "fake engine not built";
    c.start_engine_match(match_settings(first.path(), second.path(), 3, 0, 0, 50));
    // The wait allows 15000 ms, long enough for a whole first game before the failure.
    ASSERT_TRUE(wait_until([&] { return c.match_results().size() == 1; }, 15000));
    expect_stopped_with("Engine stopped unexpectedly (exit code 4)");
    EXPECT_FALSE(c.match_active());
    EXPECT_EQ(c.match_results().size(), 1);
    // The first game's result, 0-1 from the mate, is kept after the match ends.
    EXPECT_EQ(c.match_results()[0].result, "0-1");
}

TEST_F(EngineFailure, AnAnalysisEngineThatExitsEndsAnalysisMode) {
    // The analysis engine exits with code 2 on its second request, which comes after the user's
    // e2e4.
    FakeEngineDir dir("name Analyser\nexit_at 1 2\n");
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    c.set_engine_path(dir.path());
    c.start_analysis();
    ASSERT_TRUE(h.wait_for_status("Analysing..."));
    h.user_move("e2e4");
    expect_stopped_with("Analysis engine stopped unexpectedly (exit code 2)");
    EXPECT_FALSE(c.analysing());
    // Analysis ends but the user's move stays on the board.
    EXPECT_EQ(c.move_history().size(), 1);
}

TEST(EngineStartup, PollLineWithoutEngines) {
    ControllerHarness h;
    LogCapture log;
    // A poll with no engine at all still logs one line, with placeholder values for both engine
    // slots.
    h.controller->test_poll_startup();
    EXPECT_EQ(log.matching("[POLL #1]"),
              QStringList{"[POLL #1] phase= e1(uci=no engine rdy=no engine alive=False) e2(uci=N/A rdy=N/A alive=N/A)"});
}

}  // namespace
