// Analysis mode against the scripted fake engine.
#include <gtest/gtest.h>

#include "chess_gui/uci_engine.h"
#include "controller_harness.h"
#include "fake_engine_dir.h"

namespace {

// Advertises MultiPV from 1 to 10 and answers with one info line for each of three lines.
const char* const kAnalyser =
    "name Analyser\n"
    "option name MultiPV type spin default 1 min 1 max 10\n"
    "info depth 8 multipv 1 score cp 30 pv e2e4 e7e5\n"
    "info depth 8 multipv 2 score cp 20 pv d2d4 d7d5\n"
    "info depth 8 multipv 3 score cp 10 pv g1f3 g8f6\n";

// Returns the lines after the first occurrence of `first`, or none when it never occurs.
QStringList after(const QStringList& lines, const QString& first) {
    const int at = lines.indexOf(first);
    return at < 0 ? QStringList{} : lines.mid(at + 1);
}

struct Analysis : ::testing::Test {
    void start(const char* script = kAnalyser) {
        dir = std::make_unique<FakeEngineDir>(script);
        if (!dir->available()) GTEST_SKIP() << "fake engine not built";
        // Connected before the engine starts, so no info line is missed.
        QObject::connect(c(), &GameController::engine_info, [this](const EngineInfo& i) { infos << i; });
        c()->set_engine_path(dir->path());
        c()->start_analysis();
        ASSERT_TRUE(h.wait_for_status("Analysing..."));
    }
    GameController* c() { return h.controller.get(); }
    ControllerHarness h;
    std::unique_ptr<FakeEngineDir> dir;
    QList<EngineInfo> infos;
};

TEST_F(Analysis, StartUpAsksForTheLinesThenAnalysesTheShownPosition) {
    start();
    EXPECT_TRUE(h.said("Analysis starting..."));
    // The engine logs what it reads a moment after the controller has sent it.
    ASSERT_TRUE(wait_until([&] { return after(dir->received(), "isready").contains("go infinite"); }));
    // After the handshake the controller asks for three lines, stops any search, sends the
    // position and searches without limit.
    EXPECT_EQ(after(dir->received(), "isready"),
              (QStringList{"setoption name MultiPV value 3", "stop", "position startpos", "go infinite"}));
    ASSERT_TRUE(wait_until([&] { return infos.size() == 3; }));
    EXPECT_EQ(infos[1].multipv, 2);
    EXPECT_EQ(infos[2].pv, (QStringList{"g1f3", "g8f6"}));
    ASSERT_TRUE(c()->analysis_board());
    EXPECT_EQ(*c()->analysis_board(), c()->board());
}

TEST_F(Analysis, NumberOfLinesIsClampedAndSentOnlyOnChange) {
    start();
    // 0 is raised to 1 and 25 is lowered to 10. Setting 1 a second time is no change and sends
    // nothing, so there are three searches in all: the first one, then one for 1 and one for 10.
    c()->set_analysis_multipv(0);
    EXPECT_EQ(c()->analysis_multipv(), 1);
    c()->set_analysis_multipv(1);
    c()->set_analysis_multipv(25);
    EXPECT_EQ(c()->analysis_multipv(), 10);
    // The engine logs each line as it reads it: wait for the third search.
    ASSERT_TRUE(wait_until([&] { return dir->received().count("go infinite") == 3; }));
    EXPECT_EQ(after(dir->received(), "go infinite"),
              (QStringList{"setoption name MultiPV value 1", "stop", "position startpos", "go infinite",
                           "setoption name MultiPV value 10", "stop", "position startpos", "go infinite"}));
}

TEST_F(Analysis, UserMovesFollowTheShownPositionAndCutTheRecord) {
    start();
    for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6"}) h.user_move(m);
    ASSERT_EQ(c()->move_history().size(), 4);
    // Showing the position after e2e4 and moving there drops the later plies, so the record
    // becomes e4 c5.
    c()->navigate_to_ply(1);
    h.user_move("c7c5");
    ASSERT_EQ(c()->move_history().size(), 2);
    EXPECT_EQ(c()->move_history()[1].san, "c5");
    ASSERT_TRUE(wait_until([&] { return dir->received().contains("position startpos moves e2e4 c7c5"); }));
    EXPECT_TRUE(dir->received().contains("position startpos moves e2e4"));
    // Two takebacks return to the start, and a third finds nothing to take.
    ASSERT_TRUE(c()->takeback());
    ASSERT_TRUE(c()->takeback());
    EXPECT_TRUE(h.said("Move taken back"));
    EXPECT_FALSE(c()->takeback());  // nothing left
    EXPECT_EQ(c()->board(), chess::Board());
}

TEST_F(Analysis, ASetUpPositionIsAnalysedAtOnce) {
    start();
    ASSERT_TRUE(c()->set_up_position("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1"));
    EXPECT_TRUE(c()->analysing());
    // A set-up position reaches the engine as a FEN.
    ASSERT_TRUE(wait_until([&] { return dir->received().contains("position fen 4k3/8/8/8/8/8/4P3/4K3 b - - 0 1"); }));
    EXPECT_EQ(c()->analysis_board(), c()->board());
}

TEST_F(Analysis, EndsWithANewGameOrALoadedLine) {
    start();
    // Loading a line leaves analysis mode: the engine is told stop and then quit, and the
    // controller lets go of it.
    c()->load_opening_line({"d2d4"});
    EXPECT_FALSE(c()->analysing());
    EXPECT_EQ(c()->_analysis_engine(), nullptr);
    ASSERT_TRUE(wait_until([&] { return dir->received().contains("quit"); }));
    EXPECT_EQ(after(dir->received(), "go infinite").mid(0, 2), (QStringList{"stop", "quit"}));
    // A running game refuses analysis.
    c()->new_game(game_settings(chess::Color::White, DEFAULT_ELO_LEVEL, 0, 0, 50));
    c()->start_analysis();
    EXPECT_FALSE(c()->analysing());
}

TEST_F(Analysis, AnEngineWithoutLinesGetsNoMultiPvOption) {
    start("name Plain\n");
    // The engine writes what it received as it reads it: wait for the search.
    ASSERT_TRUE(wait_until([&] { return dir->received().contains("go infinite"); }));
    // This engine advertises no MultiPV option, so none is sent. The wished number is still kept
    // as given, without clamping.
    EXPECT_EQ(after(dir->received(), "isready"), (QStringList{"stop", "position startpos", "go infinite"}));
    c()->set_analysis_multipv(5);
    EXPECT_EQ(c()->analysis_multipv(), 5);
}

TEST(AnalysisStart, FailureAndTimeOut) {
    ControllerHarness h;
    GameController& c = *h.controller;
    // A missing program fails at once and the mode stays off.
    c.set_engine_path(h.root.filePath("missing"));
    c.start_analysis();
    EXPECT_TRUE(h.said("Failed to start analysis engine!"));
    EXPECT_FALSE(c.analysing());

    // With no_readyok this engine never answers isready, so its start-up can only end by timing
    // out.
    FakeEngineDir mute("name Mute\nno_readyok\n");
    if (!mute.available()) GTEST_SKIP() << "fake engine not built";
    c.set_engine_path(mute.path());
    c.start_analysis();
    ASSERT_TRUE(wait_until([&] { return c._analysis_engine()->_got_uciok; }));
    // The polls by hand, without the five seconds (no event is handled meanwhile).
    for (int i = 0; i < 51; ++i) c.test_poll_analysis_startup();
    EXPECT_TRUE(h.said("Analysis engine timeout"));
    EXPECT_TRUE(c.analysing());  // the mode stays on with its engine
    // Without readyok no search is started.
    EXPECT_FALSE(mute.received().contains("go infinite"));
}

}  // namespace
