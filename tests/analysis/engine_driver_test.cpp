// The blocking engine driver against the scripted fake engine: the exact
// commands it sends, what it reads back, and every way an engine can fail it.
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/engine_adapter.h"
#include "chesslib/board.h"
#include "failure_text.h"
#include "fake_engine_dir.h"

using namespace analysis;
using namespace std::chrono_literals;

namespace {

// Script for the fake engine. As the tests show, "name" sets the id, typed "option" lines become
// supported options, "info" lines are replayed in order during a search, and "default" gives the
// best move.
const QString kEngineScript = QStringLiteral(
    "name Fake Engine 1\n"
    "option name Hash type spin default 16 min 1 max 1024\n"
    "option name Skill Level type spin default 20 min 0 max 20\n"
    "option name Broken\n"
    "info depth 1 multipv 1 score cp 12 pv e2e4 e7e5\n"
    "info depth 2 multipv 1 score cp 20 pv e2e4 e7e5\n"
    "info depth 1 multipv 1 score cp 99 pv d2d4\n"
    "info depth 2 multipv 3 score mate -3 pv g2g4\n"
    "info string hello\n"
    "default e2e4 ponder e7e5\n");

// Waits that must time out are short; a wait that must not has the whole start-up
// or search of a loaded machine. The wait for the exit after "quit" is always short.
const EngineTimeouts kShortStart{300ms, 20000ms, 300ms};
// The three waits are, in order: start-up, search, and exit after quit. kShortStart lets the
// handshake time out, and kShortSearch lets the wait for bestmove time out.
const EngineTimeouts kShortSearch{20000ms, 500ms, 300ms};
const EngineTimeouts kPatient{20000ms, 20000ms, 300ms};

// The commands the engine received after its handshake ("uci", "isready").
QStringList after_handshake(const FakeEngineDir& dir) {
    QStringList received = dir.received();
    // The first two commands are dropped only when they are exactly the handshake, so a run that
    // failed earlier is compared in full.
    if (received.size() >= 2 && received[0] == "uci" && received[1] == "isready") received = received.mid(2);
    return received;
}

// Must be a macro, because GTEST_SKIP returns from the test body that expands it; a missing fake
// engine then skips the test instead of failing it, and inside a loop it skips at the first case.
#define REQUIRE_FAKE_ENGINE(dir) \
    if (!(dir).available()) GTEST_SKIP() << "the fake engine was not built"

}  // namespace

// Each case parses its lines, aggregates them, and checks one result per multipv slot: move,
// centipawn score, mate score and depth.
TEST(EngineOutput, InfoLinesAggregateIntoOneLinePerSlot) {
    struct Case {
        const char* what;
        std::vector<const char*> lines;
        std::vector<std::tuple<std::string, std::optional<long long>, std::optional<long long>, int>> expected;
    };
    // First case: slot 1 moves from depth 1 (cp 12) to depth 2 (cp 20) and ignores the later
    // depth-1 d2d4; slot 3 keeps g2g4 with mate -3; the output lists slot 1 and then slot 3, with
    // nothing for slot 2.
    const Case cases[] = {
        {"deeper replaces, shallower does not, slots ascend with gaps",
         {"info depth 1 multipv 1 score cp 12 pv e2e4 e7e5", "info depth 2 multipv 3 score mate -3 pv g2g4",
          "info depth 2 multipv 1 score cp 20 pv e2e4 e7e5", "info depth 1 multipv 1 score cp 99 pv d2d4"},
         {{"e2e4", 20, std::nullopt, 2}, {"g2g4", std::nullopt, -3, 2}}},
        {"the later line wins at equal depth",
         {"info depth 5 score cp 1 pv a2a3", "info depth 5 score cp 2 pv b2b3"}, {{"b2b3", 2, std::nullopt, 5}}},
        {"a line without depth counts as depth 0",
         {"info score cp 7 pv h2h3", "info depth 1 score cp 8 pv g2g3", "info score cp 9 pv f2f3"},
         {{"g2g3", 8, std::nullopt, 1}}},
        {"lines without a pv, empty pvs and strings give nothing",
         {"info depth 3 score cp 5 nodes 10", "info string pv e2e4", "info depth 4 multipv 2 pv"}, {}},
        {"an empty pv kept for a slot drops the slot",
         {"info depth 3 multipv 2 score cp 5 pv c2c4", "info depth 4 multipv 2 score cp 6 pv"}, {}},
        {"a line without a score", {"info depth 6 pv e2e4"}, {{"e2e4", std::nullopt, std::nullopt, 6}}},
    };
    for (const Case& c : cases) {
        std::vector<EngineInfo> infos;
        for (const char* line : c.lines) {
            const auto info = parse_info_line(line);
            ASSERT_TRUE(info) << line;
            infos.push_back(*info);
        }
        const std::vector<MoveAnalysis> lines = aggregate_multipv(infos);
        ASSERT_EQ(lines.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& [uci, cp, mate, depth] = c.expected[i];
            EXPECT_EQ(lines[i].move_uci, uci) << c.what;
            EXPECT_EQ(lines[i].eval_cp, cp) << c.what;
            EXPECT_EQ(lines[i].eval_mate, mate) << c.what;
            EXPECT_EQ(lines[i].depth, depth) << c.what;
            // The result's move is the first pv move, and aggregation leaves the SAN empty.
            EXPECT_EQ(lines[i].pv.front(), uci) << c.what;
            EXPECT_TRUE(lines[i].move_san.empty()) << c.what;
        }
    }
    EXPECT_TRUE(aggregate_multipv({}).empty());
    EXPECT_FALSE(parse_info_line("bestmove e2e4"));
    // A single leading space is enough to reject a line, while a bare "info" parses with multipv
    // defaulting to 1.
    EXPECT_FALSE(parse_info_line(" info depth 3"));
    EXPECT_EQ(parse_info_line("info")->multipv, 1);
    EXPECT_EQ(*parse_info_line("info depth 3 pv e2e4 e7e5")->pv, QStringList({"e2e4", "e7e5"}));
}

TEST(EngineDriver, HandshakeReadsNameAndOptionNamesWhole) {
    FakeEngineDir dir(kEngineScript);
    REQUIRE_FAKE_ENGINE(dir);
    SyncUCIEngine engine(dir.path().toStdString());
    // The id stays empty until start() reads it from the handshake.
    EXPECT_EQ(engine.engine_id(), "");
    engine.start();
    EXPECT_EQ(engine.engine_id(), "Fake Engine 1");
    EXPECT_EQ(engine.supported_options(), (std::set<std::string>{"hash", "skill level"}));  // "Broken" has no type
    // Start sends nothing beyond the two handshake commands.
    EXPECT_EQ(dir.received(), QStringList({"uci", "isready"}));
}

TEST(EngineDriver, AnalysisSendsTheExactCommandsAndReturnsTheLinesAndBestMove) {
    FakeEngineDir dir(kEngineScript);
    REQUIRE_FAKE_ENGINE(dir);
    const std::string fen = chess::STARTING_FEN;
    SyncUCIEngine engine(dir.path().toStdString());
    engine.start();
    const auto [lines, best] = engine.analyze_position(fen, 7);
    EXPECT_EQ(best, "e2e4");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].pv, (std::vector<std::string>{"e2e4", "e7e5"}));
    EXPECT_EQ(lines[0].eval_cp, 20);
    EXPECT_EQ(lines[1].eval_mate, -3);
    // All five info lines of the script are kept, the string line last, including lines that did
    // not become results.
    EXPECT_EQ(engine.last_infos().size(), 5u);
    EXPECT_EQ(engine.last_infos().back().string, QString("hello"));

    // The 1500 ms limit replaces the depth in the go command, as the expected commands below show.
    engine.analyze_position(fen, 7, 3, 1500);
    engine.set_option("Skill Level", "true");
    engine.new_game();
    const QString position = QStringLiteral("position fen ") + QString::fromStdString(fen);
    // Every search sets MultiPV, sends the position and waits on isready before go; set_option
    // passes its value through unchanged, and new_game is followed by isready.
    EXPECT_EQ(after_handshake(dir),
              QStringList({"setoption name MultiPV value 1", position, "isready", "go depth 7",
                           "setoption name MultiPV value 3", position, "isready", "go movetime 1500",
                           "setoption name Skill Level value true", "ucinewgame", "isready"}));
}

TEST(EngineDriver, AnswersAreReadAsTheyStand) {
    struct Case {
        const char* what;
        QString script;
        std::string best;
    };
    const Case cases[] = {
        {"a null best move", "answer 0 0000\n", "0000"},
        {"a best move that is no move", "answer 0 (none) ponder x\n", "(none)"},
        {"CR LF line ends", "name CR LF Engine\ncrlf\ninfo depth 3 score cp 4 pv g1f3\nanswer 0 g1f3\n", "g1f3"},
        {"an answer then an exit at once", "exit_after_bestmove\ninfo depth 3 score cp 4 pv g1f3\nanswer 0 g1f3\n",
         "g1f3"},
        {"no info line with a pv", "info depth 3 score cp 4\ninfo string nothing\nanswer 0 a2a3\n", "a2a3"},
    };
    // The best move is returned as text without any legality check; only the scripts with a g1f3
    // pv line produce result lines.
    for (const Case& c : cases) {
        FakeEngineDir dir(c.script);
        REQUIRE_FAKE_ENGINE(dir);
        SyncUCIEngine engine(dir.path().toStdString());
        engine.start();
        const auto [lines, best] = engine.analyze_position(chess::STARTING_FEN, 3);
        EXPECT_EQ(best, c.best) << c.what;
        EXPECT_EQ(lines.empty(), c.best != "g1f3") << c.what;
        // Only the CR LF script starts with "name", so the id check runs for that case alone and
        // shows that the carriage return is removed.
        if (c.script.startsWith("name")) {
            EXPECT_EQ(engine.engine_id(), "CR LF Engine");
        }
    }
}

TEST(EngineDriver, FailuresCarryTheirKindAndText) {
    struct Case {
        const char* what;
        QString script;
        std::function<void(SyncUCIEngine&)> action;
        std::string failure;  // "<kind>: <text>", or a prefix of it ending in ": "
        EngineTimeouts timeouts = kPatient;
    };
    auto start = [](SyncUCIEngine& e) { e.start(); };
    auto analyse = [](SyncUCIEngine& e) {
        e.start();
        e.analyze_position(chess::STARTING_FEN, 5);
    };
    const Case cases[] = {
        {"no uciok", "no_uciok\n", start, "TimeoutError: Timed out waiting for engine output", kShortStart},
        {"no readyok", "no_readyok\n", start, "TimeoutError: Timed out waiting for engine output", kShortStart},
        // The process start has a limit of its own, whatever the handshake's is.
        {"no uciok with no time for the handshake", "no_uciok\n", start,
         "TimeoutError: Timed out waiting for engine output", EngineTimeouts{0ms, 20000ms, 300ms}},
        {"exit before uciok", "exit_at_uci\n", start, "EngineError: Engine process exited unexpectedly"},
        {"exit during the search", "exit_at_go\n", analyse, "EngineError: Engine process exited during analysis"},
        {"a bare bestmove", "answer 0\n", analyse, "TimeoutError: Timed out waiting for bestmove", kShortSearch},
        {"input closed by the engine", "close_input\n", start, "EngineError: Failed to send to engine: "},
        {"a command after quit", "", [](SyncUCIEngine& e) { e.start(); e.quit(); e.new_game(); },
         "EngineError: Engine process is not running"},
        {"a command before start", "", [](SyncUCIEngine& e) { e.set_option("Hash", "1"); },
         "EngineError: Engine process is not running"},
        {"an engine that exited after answering", "exit_after_bestmove\n",
         [](SyncUCIEngine& e) {
             e.start();
             e.analyze_position(chess::STARTING_FEN, 5);
             QElapsedTimer waited;  // until the exit is seen
             waited.start();
             while (e.is_running() && waited.elapsed() < 20000) QThread::msleep(5);
             // This second search must fail with "not running"; the polling loop above waits up to
             // 20 s for is_running to turn false, so the check does not race the exit.
             e.analyze_position(chess::STARTING_FEN, 5);
         },
         "EngineError: Engine process is not running"},
    };
    for (const Case& c : cases) {
        FakeEngineDir dir(c.script);
        REQUIRE_FAKE_ENGINE(dir);
        SyncUCIEngine engine(dir.path().toStdString(), c.timeouts);
        // failure_of turns the thrown analysis error into "kind: text".
        const std::string failure = failure_of([&] { c.action(engine); });
        // An expected failure that ends in a space is a prefix; rfind at position 0 returning 0
        // means the actual text starts with it.
        if (c.failure.back() == ' ') {
            EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << c.what << ": " << failure;
        } else {
            EXPECT_EQ(failure, c.failure) << c.what;
        }
    }
    // The constructor checks the binary path on its own, before any start.
    EXPECT_EQ(failure_of([] { SyncUCIEngine engine("/no/such/engine"); }),
              "FileNotFoundError: Engine binary not found: /no/such/engine");
}

TEST(EngineDriver, ALongErrorStreamBeforeUciokDoesNotBlockTheStart) {
    FakeEngineDir dir(QStringLiteral("name Noisy\nstderr_bytes 1048576\n"));
    REQUIRE_FAKE_ENGINE(dir);
    SyncUCIEngine engine(dir.path().toStdString());
    // A megabyte written to the error stream before uciok must not stall the handshake.
    engine.start();
    EXPECT_EQ(engine.engine_id(), "Noisy");
    // Only the first 300 characters of the error stream are kept.
    EXPECT_EQ(engine.stderr_head(), QString(300, 'e'));
}

TEST(EngineDriver, AnEngineThatIgnoresQuitIsKilledAfterTheQuitWait) {
    FakeEngineDir dir(QStringLiteral("ignore_quit\n"));
    REQUIRE_FAKE_ENGINE(dir);
    SyncUCIEngine engine(dir.path().toStdString(), kPatient);
    engine.start();
    QElapsedTimer clock;
    clock.start();
    // quit sends "quit", waits the third timeout (300 ms here) for the exit, and the process is
    // then no longer running.
    engine.quit();
    EXPECT_GE(clock.elapsed(), 300);  // it waited for the exit first
    EXPECT_FALSE(engine.is_running());
    EXPECT_TRUE(dir.received().contains("quit"));
    engine.quit();  // a second quit does nothing
}

TEST(EngineDriver, ACancelledSearchIsStoppedAndReportedAsCancelled) {
    FakeEngineDir dir(QStringLiteral("wait_stop\ninfo depth 1 score cp 3 pv e2e4\n"));
    REQUIRE_FAKE_ENGINE(dir);
    CancelFlag cancel{false};
    // The second thread sets the shared flag once "go depth 30" has been received, or after about
    // five seconds (500 × 10 ms) anyway.
    std::thread canceller([&] {
        // Cancel once the search is under way.
        for (int i = 0; i < 500 && !dir.received().contains("go depth 30"); ++i) QThread::msleep(10);
        cancel = true;
    });
    std::string failure;
    {
        SyncUCIEngine engine(dir.path().toStdString());
        // The same flag goes to start and to the search.
        engine.start(&cancel);
        failure = failure_of([&] { engine.analyze_position(chess::STARTING_FEN, 30, 1, std::nullopt, &cancel); });
    }  // the scope's end quits the engine
    canceller.join();
    EXPECT_EQ(failure, "Cancelled: Analysis cancelled");
    const QStringList received = after_handshake(dir);
    ASSERT_GE(received.size(), 3);
    // After a cancel the driver sends "stop" straight after go, and the destructor then sends
    // quit.
    EXPECT_EQ(received.mid(received.size() - 3), QStringList({"go depth 30", "stop", "quit"}));
}
