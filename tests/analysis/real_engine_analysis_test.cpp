// The driver and the game analysis with real engines: the built marovant, and
// Debian's stockfish as an independent peer when it is installed.
#include <gtest/gtest.h>

#include <set>

#include "chess_gui/analysis/engine_adapter.h"
#include "chesslib/board.h"
#include "real_engine.h"

using namespace analysis;

namespace {

// 1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#
const std::vector<std::string> kScholarsMate{"e2e4", "e7e5", "d1h5", "b8c6", "f1c4", "g8f6", "h5f7"};

// Records, before each move is played, how many legal moves the position offers, so the first
// entry is 20 from the standard start; each parsed move is dereferenced and pushed, so every move
// must be legal where it stands.
std::vector<int> legal_move_counts(const std::vector<std::string>& moves) {
    chess::Board board;
    std::vector<int> counts;
    for (const std::string& uci : moves) {
        counts.push_back(static_cast<int>(board.legal_moves().size()));
        board.push(*board.parse_uci(uci));
    }
    return counts;
}

// Runs the game analysis over the scholar's mate from the standard start with the given depth,
// line count and a hash_mb of 16. It hands the raw per-ply analysis back through analysis when one
// is given, then builds a record under a fixed header whose result is 1-0.
Measurement analyse(const QString& engine, int depth, std::optional<int> multipv, GameAnalysis* analysis = nullptr) {
    EngineConfig config;
    config.path = engine.toStdString();
    config.depth = depth;
    config.multipv = multipv;
    config.hash_mb = 16;
    const GameAnalysis g = analyze_game(chess::STARTING_FEN, kScholarsMate, config);
    if (analysis) *analysis = g;
    GameHeader header;
    header.white = "White";
    header.black = "Black";
    header.result = "1-0";
    return build_measurement_from_engine_analysis(header, g);
}

// The verdicts any sound engine gives: 3...Nf6 allows mate in one, 4.Qxf7# mates.
void expect_mate_verdicts(const Measurement& m) {
    // Index 5 is ply 6, Black's 3...Nf6, and index 6 is White's 4.Qxf7#; -432 and 432 are the ends
    // of the mate scale, so the blunder drops to the -1900 floor and the mate keeps the top
    // strength of 3800.
    ASSERT_EQ(m.n_plies, 7);
    const PlyMeasurement& blunder = m.plies[5];
    EXPECT_EQ(blunder.played_san, "Nf6");
    EXPECT_EQ(blunder.played_eval_pawns, -432.0);
    EXPECT_EQ(blunder.assessment, "Very Bad");
    EXPECT_EQ(blunder.strength, -1900.0);
    const PlyMeasurement& mate = m.plies[6];
    EXPECT_EQ(mate.best_san, "Qxf7#");
    EXPECT_EQ(mate.best_eval_pawns, 432.0);
    EXPECT_EQ(mate.eval_loss_pawns, 0.0);
    EXPECT_EQ(mate.assessment, "Best");
    EXPECT_EQ(mate.strength, 3800.0);
    // All seven plies lie inside the first twenty-four theory plies, so each reads as Opening;
    // White made four of the moves and Black three.
    for (const PlyMeasurement& p : m.plies) EXPECT_EQ(p.phase, "Opening") << p.ply;
    EXPECT_EQ(m.white_measurement.n_moves, 4);
    EXPECT_EQ(m.black_measurement.n_moves, 3);
}

}  // namespace

TEST(RealEngine, MarovantAnswersTheHandshakeAndAnalysesWithSeveralLines) {
    const QString engine_path = answering_marovant();
    if (engine_path.isEmpty()) GTEST_SKIP() << "the built marovant does not answer";
    SyncUCIEngine engine(engine_path.toStdString());
    engine.start();
    EXPECT_EQ(engine.engine_id(), "Marovant v37");
    for (const char* option : {"hash", "threads", "multipv", "ownbook", "bookfile", "style", "syzygypath"})
        EXPECT_TRUE(engine.supported_options().count(option)) << option;

    // With depth 4 and three lines, the lines must start with three different moves, each carry a
    // centipawn or mate score, and the best move must be the first line's move.
    const auto [lines, best] = engine.analyze_position(chess::STARTING_FEN, 4, 3);
    ASSERT_EQ(lines.size(), 3u);
    std::set<std::string> first_moves;
    for (const MoveAnalysis& line : lines) {
        first_moves.insert(line.move_uci);
        EXPECT_EQ(line.depth, 4);
        EXPECT_TRUE(line.eval_cp || line.eval_mate);
    }
    EXPECT_EQ(first_moves.size(), 3u);
    EXPECT_EQ(best, lines[0].move_uci);
    ASSERT_FALSE(engine.last_infos().empty());
    EXPECT_TRUE(engine.last_infos().back().time);
}

TEST(RealEngine, MarovantRatesScholarsMateWithEveryLegalMove) {
    const QString engine_path = answering_marovant();
    if (engine_path.isEmpty()) GTEST_SKIP() << "the built marovant does not answer";
    GameAnalysis g;
    // With no line count set, each ply gets one line per legal move, so the per-ply line counts
    // must equal the board's own counts, and the record reports multipv 43, the largest of them.
    const Measurement m = analyse(engine_path, 5, std::nullopt, &g);
    std::vector<int> line_counts;
    for (const PlyAnalysis& ply : g.plies) line_counts.push_back(static_cast<int>(ply.legal_moves.size()));
    const std::vector<int> expected_counts = legal_move_counts(kScholarsMate);
    EXPECT_EQ(expected_counts, (std::vector<int>{20, 20, 29, 26, 39, 28, 43}));
    EXPECT_EQ(line_counts, expected_counts);
    EXPECT_EQ(m.engine_multipv, 43);
    EXPECT_EQ(m.engine_id, "Marovant v37");
    EXPECT_EQ(m.engine_depth, 5);
    EXPECT_EQ(m.plies[5].legal_moves.size(), 28u);
    expect_mate_verdicts(m);
}

TEST(RealEngine, MarovantWithOneLineStillFindsTheBlunder) {
    const QString engine_path = answering_marovant();
    if (engine_path.isEmpty()) GTEST_SKIP() << "the built marovant does not answer";
    // A single line per ply still reaches the same verdicts, and the record keeps multipv 1.
    const Measurement m = analyse(engine_path, 5, 1);
    EXPECT_EQ(m.engine_multipv, 1);
    expect_mate_verdicts(m);
}

TEST(RealEngine, StockfishGivesTheSameVerdicts) {
    const QString engine_path = answering_stockfish();
    if (engine_path.isEmpty()) GTEST_SKIP() << "Debian's stockfish is not installed";
    const Measurement m = analyse(engine_path, 8, std::nullopt);
    // rfind at position 0 checks only the prefix of the reported name.
    EXPECT_EQ(m.engine_id.rfind("Stockfish", 0), 0u) << m.engine_id;
    expect_mate_verdicts(m);
}
