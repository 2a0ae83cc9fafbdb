// Rating an engine analysis of a game, and analysing a game with the scripted
// fake engine.
#include <QThread>
#include <gtest/gtest.h>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/engine_adapter.h"
#include "chesslib/board.h"
#include "fake_engine_dir.h"

using namespace analysis;

namespace {

// A result line whose pv is just its own move, at depth 9.
MoveAnalysis line(const char* uci, std::optional<long long> cp, std::optional<long long> mate = std::nullopt,
                  const char* san = "") {
    MoveAnalysis m;
    m.move_uci = uci;
    m.move_san = san;
    m.eval_cp = cp;
    m.eval_mate = mate;
    m.pv = {uci};
    m.depth = 9;
    return m;
}

// Odd plies are white's. The played SAN is the UCI text with a "san:" prefix, so a test can tell
// it apart from a line's SAN.
PlyAnalysis ply(int n, const char* played, std::vector<MoveAnalysis> lines) {
    PlyAnalysis p;
    p.ply = n;
    p.side_to_move = n % 2 ? "white" : "black";
    p.played_move_uci = played;
    p.played_move_san = std::string("san:") + played;
    p.legal_moves = std::move(lines);
    return p;
}

// Engine id and depth are fixed; only the line count and plies vary.
GameAnalysis game(int multipv, std::vector<PlyAnalysis> plies) {
    GameAnalysis g;
    g.engine_id = "Judge 1";
    g.depth = 12;
    g.multipv = multipv;
    g.plies = std::move(plies);
    return g;
}

struct Expected {
    double played;
    double best;
    const char* assessment;
    const char* phase = "Opening";
};

// Evaluations are in pawns, and the expected loss is always best minus played.
void expect_plies(const Measurement& m, const std::vector<Expected>& expected, const char* what) {
    ASSERT_EQ(m.plies.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const PlyMeasurement& p = m.plies[i];
        SCOPED_TRACE(std::string(what) + ", ply " + std::to_string(i + 1));
        EXPECT_NEAR(p.played_eval_pawns, expected[i].played, 1e-12);
        EXPECT_NEAR(p.best_eval_pawns, expected[i].best, 1e-12);
        EXPECT_NEAR(p.eval_loss_pawns, expected[i].best - expected[i].played, 1e-12);
        EXPECT_EQ(p.assessment, expected[i].assessment);
        EXPECT_EQ(p.phase, expected[i].phase);
        // Strength is checked against per_move_strength itself rather than fixed numbers, and must
        // be 0 for Play plies.
        EXPECT_NEAR(p.strength, expected[i].phase == std::string("Play") ? 0.0
                                : per_move_strength(expected[i].best, expected[i].played), 1e-9);
    }
}

#define REQUIRE_FAKE_ENGINE(dir) \
    if (!(dir).available()) GTEST_SKIP() << "the fake engine was not built"

}  // namespace

TEST(MeasurementBuilder, PerfectRunsReadThePlayedMoveFromItsOwnLine) {
    const GameAnalysis g = game(3, {
        ply(1, "d2d4", {line("e2e4", 30), line("d2d4", 25), line("c2c4", 20)}),  // found: its own line
        ply(2, "e7e5", {line("d7d5", 10), line("g8f6", 5), line("c7c5", 0)}),   // absent: minus the reply's best
        ply(3, "b1c3", {line("c2c4", 40), line("g1f3", 35), line("e2e4", 30)}),
        ply(4, "a7a6", {line("d7d5", -20)}),  // absent, the last ply: the best evaluation
    });
    // multipv 3 gives a full run. Ply 1 finds d2d4 at 25 cp (played 0.25, best 0.30). Ply 2 lacks
    // e7e5, so played is minus the next best, -0.40. Ply 3 lacks b1c3, so played is minus -20,
    // 0.20. Ply 4 is last and lacks a7a6, so played equals best, -0.20. Losses of 0.05, 0.50 and
    // 0.20 give Best, Shaky and Intriguing.
    const Measurement m = build_measurement_from_engine_analysis({}, g);
    expect_plies(m, {{0.25, 0.30, "Best"}, {-0.40, 0.10, "Shaky"}, {-(-0.20), 0.40, "Intriguing"},
                     {-0.20, -0.20, "Best"}},
                 "perfect");
    // With no loss, the strength equals the rating used when none is passed; the header test
    // passes 3000 and gets 3000.
    EXPECT_EQ(m.plies[3].strength, 3800.0);
    EXPECT_EQ(m.engine_multipv, 3);
}

TEST(MeasurementBuilder, ImperfectRunsTakeThePlayedEvaluationFromTheNextPosition) {
    const GameAnalysis g = game(1, {
        ply(1, "e2e4", {line("e2e4", 30)}),          // the best move: the best evaluation
        ply(2, "e7e6", {line("e7e5", -20)}),         // another move: minus the next best
        ply(3, "d2d4", {line("g1f3", 50, {}, "Nf3")}),  // next ply without lines: the best evaluation
        ply(4, "d7d5", {}),                          // no lines: a "Play" ply
    });
    // With one line there is no full run. Ply 2 plays e7e6 instead of e7e5, so played is minus ply
    // 3's best, -0.50. Ply 3's next ply has no lines, so played equals best, 0.50. Ply 4 has no
    // lines and becomes a zero-valued Play ply.
    const Measurement m = build_measurement_from_engine_analysis({}, g);
    expect_plies(m, {{0.30, 0.30, "Best"}, {-0.50, -0.20, "Intriguing"}, {0.50, 0.50, "Best"},
                     {0.0, 0.0, "", "Play"}},
                 "imperfect");
    const PlyMeasurement& play = m.plies[3];
    EXPECT_EQ(play.played_san, "san:d7d5");
    EXPECT_EQ(play.best_san, "");
    EXPECT_TRUE(play.legal_moves.empty());
    // Play plies are not counted, so black has one rated move and white two.
    EXPECT_EQ(m.black_measurement.n_moves, 1);
    EXPECT_EQ(m.white_measurement.n_moves, 2);
    // A line's SAN when known, else its UCI text.
    EXPECT_EQ(m.plies[2].best_san, "Nf3");
    EXPECT_EQ(m.plies[0].best_san, "e2e4");
    EXPECT_EQ(m.plies[0].legal_moves,
              (std::vector<LineSnapshot>{{"e2e4", "e2e4", 30, std::nullopt, 0.30}}));
}

TEST(MeasurementBuilder, LineEvaluationsUseTheMateScaleFirst) {
    // A mate score overrides centipawns: mate 1 gives 432 and mate -2 gives -428 even alongside
    // 900 cp; a line with neither gives 0.
    EXPECT_EQ(line_eval_pawns(line("a", 35)), 0.35);
    EXPECT_EQ(line_eval_pawns(line("a", std::nullopt, 1)), 432.0);
    EXPECT_EQ(line_eval_pawns(line("a", 900, -2)), -428.0);
    EXPECT_EQ(line_eval_pawns(line("a", std::nullopt)), 0.0);
}

TEST(MeasurementBuilder, HeaderFieldsAndTheirDefaults) {
    const GameAnalysis g = game(2, {ply(1, "e2e4", {line("e2e4", 30)})});
    GameHeader header;
    header.white = "Tal, Mikhail";
    header.date = "1958.??.??";
    header.eco = "B20";
    header.result = "1-0";
    // The extra arguments are the zero-loss strength and a fallback result; the header's own 1-0
    // wins here, while the bare header below falls back to 0-1.
    const Measurement named = build_measurement_from_engine_analysis(header, g, 3000, "0-1");
    EXPECT_EQ(named.white, "Tal, Mikhail");
    EXPECT_EQ(named.white_measurement.name, "Tal, Mikhail");
    EXPECT_EQ(named.black, "Unknown");
    // The dots of the header date become dashes and unknown parts keep their question marks; the
    // escaped "?\?" avoids a trigraph. A missing date becomes all question marks.
    EXPECT_EQ(named.date, "1958-?\?-?\?");
    EXPECT_EQ(named.eco, "B20");
    EXPECT_EQ(named.event, "");
    EXPECT_EQ(named.result, "1-0");
    EXPECT_EQ(named.engine_id, "Judge 1");
    EXPECT_EQ(named.engine_depth, 12);
    EXPECT_EQ(named.n_plies, 1);
    EXPECT_EQ(named.source, "engine");
    EXPECT_EQ(named.schema_version, 2);
    EXPECT_EQ(named.plies[0].strength, 3000.0);
    // 25 characters is the length of a timestamp with seconds and a UTC offset.
    EXPECT_EQ(named.analyzed_at.size(), 25u);

    const Measurement bare = build_measurement_from_engine_analysis({}, g, 3800, "0-1");
    EXPECT_EQ(bare.date, "?\?\?\?-?\?-?\?");
    EXPECT_EQ(bare.white, "Unknown");
    EXPECT_EQ(bare.result, "0-1");
}

TEST(GameAnalysisRun, EveryPlyIsAnalysedWithAllItsMovesAndProgressIsReported) {
    FakeEngineDir dir(QStringLiteral("option name Hash type spin default 16 min 1 max 1024\n"
                                     "info depth 3 multipv 1 score cp 15 pv e2e4 e7e5\n"
                                     "info depth 3 multipv 2 score cp 5 pv d2d4\n"
                                     "default e2e4\n"));
    REQUIRE_FAKE_ENGINE(dir);
    EngineConfig config;
    config.path = dir.path().toStdString();
    config.depth = 4;
    std::vector<std::pair<int, int>> progress;
    // Moves are given as UCI strings, and progress is reported once per ply with the done and
    // total counts.
    const GameAnalysis g = analyze_game(chess::STARTING_FEN, std::vector<std::string>{"e2e4", "e7e5", "g1f3"}, config,
                                        [&](int done, int total) { progress.emplace_back(done, total); });
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(g.engine_id, "");  // no "id name" line
    // With no line count configured, the MultiPV values sent below are 20, 20 and 29, one per
    // position; the game records 29, the value sent for the third ply.
    EXPECT_EQ(g.multipv, 29);
    EXPECT_EQ(g.depth, 4);
    // Hash 256 and Threads 1 are recorded as used, but only Hash is sent, since this script offers
    // a Hash option and no Threads option.
    EXPECT_EQ(g.engine_options_used, (std::map<std::string, int>{{"Hash", 256}, {"Threads", 1}}));
    ASSERT_EQ(g.plies.size(), 3u);
    EXPECT_EQ(g.plies[0].played_move_san, "e4");
    EXPECT_EQ(g.plies[1].side_to_move, "black");
    EXPECT_EQ(g.plies[2].fen_before, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    EXPECT_EQ(g.plies[0].legal_moves[0].move_san, "e4");
    EXPECT_EQ(g.plies[0].legal_moves[1].move_san, "d4");
    // The script replays the same lines for black, where e2e4 is illegal, so its SAN falls back to
    // the UCI text.
    EXPECT_EQ(g.plies[1].legal_moves[0].move_san, "e2e4");  // not legal there: its UCI text
    EXPECT_EQ(g.plies[0].depth_reached, 3);

    const QStringList received = dir.received();
    QStringList multipv;
    for (const QString& command : received)
        if (command.startsWith("setoption name MultiPV")) multipv << command.section(' ', 4);
    EXPECT_EQ(multipv, QStringList({"20", "20", "29"}));
    EXPECT_TRUE(received.contains("setoption name Hash value 256"));
    EXPECT_FALSE(received.filter("Threads").size());
    // Options are set before ucinewgame, which comes right after the Hash command.
    EXPECT_EQ(received.indexOf("ucinewgame"), received.indexOf("setoption name Hash value 256") + 1);
    EXPECT_EQ(received.filter("go depth 4").size(), 3);
    EXPECT_EQ(received.last(), "quit");
}

TEST(GameAnalysisRun, AFixedLineCountAndTimePerMoveAreSentAsConfigured) {
    FakeEngineDir dir(QStringLiteral("option name Threads type spin default 1 min 1 max 8\n"
                                     "info depth 3 score cp 15 pv e2e4\ndefault e2e4\n"));
    REQUIRE_FAKE_ENGINE(dir);
    EngineConfig config;
    config.path = dir.path().toStdString();
    config.multipv = 2;
    config.threads = 3;
    config.time_per_move_ms = 250;
    // A move can also be given as a chess::Move made from two square numbers.
    const GameAnalysis g = analyze_game(chess::STARTING_FEN, std::vector<chess::Move>{chess::Move(12, 28)}, config);
    EXPECT_EQ(g.multipv, 2);
    EXPECT_EQ(g.depth, 22);
    const QStringList received = dir.received();
    EXPECT_TRUE(received.contains("setoption name Threads value 3"));
    EXPECT_TRUE(received.contains("setoption name MultiPV value 2"));
    EXPECT_TRUE(received.contains("go movetime 250"));
    // Hash is not sent because this script offers only Threads.
    EXPECT_FALSE(received.filter("Hash").size());
}

// A search stopped during an iteration has printed that iteration's first
// lines and, before them, every line of the iteration before.
TEST(GameAnalysisRun, ASearchStoppedInAnIterationListsEachMoveOnceDeepestFirst) {
    const char* const last_iteration = "info depth 3 multipv 1 score cp 30 pv e2e4\n"
                                       "info depth 3 multipv 2 score cp 25 pv d2d4\n"
                                       "info depth 3 multipv 3 score cp 20 pv g1f3\n";
    const struct {
        const char* what;
        const char* first_line;  // of depth 4, where the stop came
        std::vector<std::pair<std::string, int>> expected;  // moves and depths
    } cases[] = {
        // Slot by slot, d2d4 would stand twice and the old best move be lost.
        {"the second best move comes first", "info depth 4 multipv 1 score cp 28 pv d2d4\n",
         {{"d2d4", 4}, {"e2e4", 3}, {"g1f3", 3}}},
        {"a move the iteration before did not list comes first", "info depth 4 multipv 1 score cp 35 pv c2c4\n",
         {{"c2c4", 4}, {"e2e4", 3}, {"d2d4", 3}}},
    };
    for (const auto& c : cases) {
        // Each script prints a full depth-3 iteration for three slots, then one depth-4 line for
        // slot 1, then the best move. The result lists the depth-4 move first and fills up to
        // three lines from depth 3, skipping the move already listed.
        FakeEngineDir dir(QString::fromLatin1(last_iteration) + c.first_line + "default e2e4\n");
        REQUIRE_FAKE_ENGINE(dir);
        EngineConfig config;
        config.path = dir.path().toStdString();
        config.multipv = 3;
        const GameAnalysis g = analyze_game(chess::STARTING_FEN, std::vector<std::string>{"e2e4"}, config);
        ASSERT_EQ(g.plies.size(), 1u);
        std::vector<std::pair<std::string, int>> lines;
        for (const MoveAnalysis& l : g.plies[0].legal_moves) lines.emplace_back(l.move_uci, l.depth);
        EXPECT_EQ(lines, c.expected) << c.what;
    }
}

TEST(GameAnalysisRun, AnEngineWithoutLinesGivesPlayPliesNotAFailure) {
    FakeEngineDir dir(QStringLiteral("name Silent\ninfo depth 3 score cp 15\ndefault 0000\n"));
    REQUIRE_FAKE_ENGINE(dir);
    EngineConfig config;
    config.path = dir.path().toStdString();
    // A script with no pv lines and a best move of 0000 still succeeds.
    const GameAnalysis g = analyze_game(chess::STARTING_FEN, std::vector<std::string>{"e2e4", "e7e5"}, config);
    const Measurement m = build_measurement_from_engine_analysis({}, g);
    ASSERT_EQ(m.n_plies, 2);
    EXPECT_EQ(m.plies[0].phase, "Play");
    EXPECT_EQ(m.plies[1].played_san, "e5");
    // Every ply is Play, so white has no rated moves.
    EXPECT_EQ(m.white_measurement.n_moves, 0);
    EXPECT_EQ(m.engine_id, "Silent");
}

TEST(GameAnalysisRun, BadMovesFailBeforeTheEngineStartsAndFailuresQuitIt) {
    FakeEngineDir dir(QStringLiteral("info depth 3 score cp 15 pv e2e4\ndefault e2e4\n"));
    REQUIRE_FAKE_ENGINE(dir);
    EngineConfig config;
    config.path = dir.path().toStdString();

    auto failure = [&](const std::vector<std::string>& moves, const AnalysisProgress& progress,
                       const CancelFlag* cancel = nullptr) -> std::string {
        try {
            analyze_game(chess::STARTING_FEN, moves, config, progress, cancel);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    };
    // Moves are checked against the position before the engine starts, so the scripted engine
    // receives nothing.
    EXPECT_EQ(failure({"e2e4", "e7e5", "e1e3"}, {}), "Illegal move e1e3 at ply 3");
    EXPECT_EQ(failure({"0000"}, {}), "Illegal move 0000 at ply 1");
    EXPECT_EQ(dir.received(), QStringList());  // no engine was started

    // A failing callback after the first ply ends the run, and the engine is quit.
    FakeEngineDir answering(QStringLiteral("info depth 3 score cp 15 pv e2e4\ndefault e2e4\n"));
    config.path = answering.path().toStdString();
    // The callback throws after the first ply; exactly one go was sent, and the engine was still
    // quit.
    EXPECT_EQ(failure({"e2e4", "e7e5"}, [](int, int) { throw ValueError("stop here"); }), "stop here");
    EXPECT_EQ(answering.received().filter("go ").size(), 1);
    EXPECT_EQ(answering.received().last(), "quit");

    FakeEngineDir cancelled(QStringLiteral("info depth 3 score cp 15 pv e2e4\ndefault e2e4\n"));
    config.path = cancelled.path().toStdString();
    CancelFlag cancel{false};
    // Setting the flag in the progress callback ends the run before the second search, with the
    // engine quit.
    EXPECT_EQ(failure({"e2e4", "e7e5"}, [&](int, int) { cancel = true; }, &cancel), "Analysis cancelled");
    EXPECT_EQ(cancelled.received().filter("go ").size(), 1);
    EXPECT_EQ(cancelled.received().last(), "quit");

    config.path = "/no/such/engine";
    EXPECT_EQ(failure({"e2e4"}, {}), "Engine binary not found: /no/such/engine");
    // A working engine path makes sure that the bad FEN is what fails.
    config.path = answering.path().toStdString();
    try {
        analyze_game("8/8/8 w", std::vector<std::string>{}, config);
        ADD_FAILURE() << "a bad FEN was taken";
    } catch (const ValueError&) {
    }
}
