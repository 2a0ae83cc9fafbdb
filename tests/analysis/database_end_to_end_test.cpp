// One game the whole way: analysed by the built engine, stored, reloaded,
// exported, imported into a second database and copied back, where it is known
// as a duplicate.
#include <gtest/gtest.h>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/engine_adapter.h"
#include "chesslib/board.h"
#include "database_support.h"
#include "real_engine.h"

using namespace analysis;
using dbtest::ScratchFolder;

// A real engine analysis is stored and must read back equal. It is exported and imported
// elsewhere, then copied back and recognised as a duplicate.
TEST(DatabaseEndToEnd, AnEngineAnalysisIsStoredExportedImportedAndKnownAgain) {
    const QString engine = answering_marovant();
    // The test is skipped, not failed, when the helper finds no engine that answers.
    if (engine.isEmpty()) GTEST_SKIP() << "the built marovant does not answer";
    EngineConfig config;
    config.path = engine.toStdString();
    config.depth = 6;
    config.multipv = 3;
    config.hash_mb = 16;
    // Seven UCI moves from the start, ending with the queen capturing on f7, so the game has seven
    // plies.
    const GameAnalysis analysis = analyze_game(chess::STARTING_FEN,
                                               {"e2e4", "e7e5", "d1h5", "b8c6", "f1c4", "g8f6", "h5f7"}, config);
    analysis::GameHeader header;
    header.white = "Anderssen";
    header.black = "Kieseritzky";
    header.date = "1851.06.21";
    header.result = "1-0";
    const Measurement m = build_measurement_from_engine_analysis(header, analysis);
    // The measurement must hold every analysed ply before it is stored.
    ASSERT_EQ(m.n_plies, 7);

    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    const GameId id = db.insert_measurement(m);
    EXPECT_EQ(db.get_game(id), m);

    const QString exported = dir.file("scholar.pgn");
    // export_pgns_to_file returns the number of games written.
    EXPECT_EQ(db.export_pgns_to_file({id}, exported), 1);
    AnalysisDatabase other(dir.file("other.db"));
    const PgnImportResult imported = other.import_pgn_file(exported);
    ASSERT_EQ(imported.new_ids.size(), 1u);
    EXPECT_EQ(other.get_game(imported.new_ids[0]).n_plies, 7);

    // The original was inserted with no hash, yet the copy back is counted as a duplicate and the
    // game count stays at 1.
    const CopyGamesResult back = other.copy_games_to(db.path(), imported.new_ids);
    EXPECT_EQ(back.copied, 0);
    EXPECT_EQ(back.skipped_duplicates, 1);
    EXPECT_TRUE(back.errors.empty());
    EXPECT_EQ(db.count_games(), 1);
}
