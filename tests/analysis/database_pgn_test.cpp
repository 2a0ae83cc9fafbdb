// Importing PGN files as unanalysed games and exporting stored games as PGN.
#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/database.h"
#include "database_support.h"

using namespace analysis;
using dbtest::ScratchFolder;

namespace {

const std::string SCHOLAR = "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n";

std::string tagged(const std::string& white, const std::string& black, const std::string& moves,
                   const std::string& date = "1851.06.21") {
    return "[Event \"Casual\"]\n[Site \"London\"]\n[Date \"" + date + "\"]\n[White \"" + white + "\"]\n[Black \"" +
           black + "\"]\n[Result \"*\"]\n[ECO \"C20\"]\n\n" + moves + "\n\n";
}

PgnImportResult import_text(AnalysisDatabase& db, const ScratchFolder& dir, const std::string& text) {
    const QString path = dir.file("import.pgn");
    dbtest::write_file(path, text);
    return db.import_pgn_file(path);
}

}  // namespace

TEST(DatabaseImport, GamesWithoutMovesAreSkippedQuietly) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    const PgnImportResult r =
        import_text(db, dir, tagged("A", "B", "1. d4 d5 *") + tagged("Empty", "Game", "*") + tagged("C", "D", SCHOLAR));
    EXPECT_EQ(r.new_ids, (std::vector<GameId>{1, 2}));
    EXPECT_EQ(r.skipped, 1);
    EXPECT_TRUE(r.errors.empty());

    const Measurement first = db.get_game(1);
    EXPECT_EQ(first.white, "A");
    EXPECT_EQ(first.date, "1851-06-21");
    EXPECT_EQ(first.event, "Casual");
    EXPECT_EQ(first.site, "London");
    EXPECT_EQ(first.eco, "C20");
    EXPECT_EQ(first.result, "*");
    EXPECT_EQ(first.n_plies, 2);
    EXPECT_EQ(first.source, "pgn_import");
    EXPECT_TRUE(first.plies.empty());
    auto& conn = db.conn();
    EXPECT_EQ(dbtest::text_of(conn, "SELECT is_analyzed || '|' || engine_id || '|' || white_assessments || '|' || "
                                    "COALESCE(opening, 'null') || '|' || measurement_schema_version FROM games WHERE id = 1"),
              "0||{}||1");
    EXPECT_EQ(dbtest::text_of(conn, "SELECT COUNT(*) FROM games WHERE white_ome IS NULL AND white_gsr_overall IS NULL"), "2");
    // The stored text is the library's, trimmed; players, index rows and the
    // duplicate hash come with the game.
    const std::string pgn = db.get_pgn(2).value();
    EXPECT_EQ(pgn.substr(0, 16), "[Event \"Casual\"]");
    EXPECT_EQ(pgn.substr(pgn.size() - 7), "Qxf7# *");  // trimmed: no line end
    EXPECT_EQ(dbtest::text_of(conn, "SELECT COUNT(*) FROM positions WHERE game_id = 2"), "7");
    EXPECT_EQ(dbtest::text_of(conn, "SELECT COUNT(*) FROM position_structures WHERE game_id = 2"), "7");
    EXPECT_EQ(dbtest::text_of(conn, "SELECT length(dup_hash) FROM games WHERE id = 2"), "40");
    EXPECT_EQ(dbtest::text_of(conn, "SELECT COUNT(*) FROM players"), "4");
}

TEST(DatabaseImport, TextThatIsNotUtf8IsReadAsLatin1AndAByteOrderMarkIsDropped) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    import_text(db, dir, tagged("R\xE9ti, Richard", "Tartakower", "1. e4 c6 *"));
    EXPECT_EQ(db.get_game(1).white, "Réti, Richard");
    import_text(db, dir, "\xEF\xBB\xBF" + tagged("Réti, Richard", "Bogoljubow", "1. Nf3 *"));
    EXPECT_EQ(db.get_game(2).white, "Réti, Richard");
    EXPECT_EQ(db.get_game(2).black, "Bogoljubow");
}

TEST(DatabaseImport, AGameWithoutTagsGetsTheReadersDefaults) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    import_text(db, dir, SCHOLAR);
    const StoredGameHeader h = db.get_game_header(1).value();
    EXPECT_EQ(h.white, "?");
    EXPECT_EQ(h.black, "?");
    EXPECT_EQ(h.date, "?\??\?-?\?-?\?");
    EXPECT_EQ(h.event, "?");
    EXPECT_EQ(h.site, "?");
    EXPECT_EQ(h.eco, "");
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT dup_hash FROM games"), "c097f7499b003f832da05c0408e6dd966e55c974");
}

TEST(DatabaseImport, AnUnreadableGameIsSkippedWithItsReasonAndTheImportGoesOn) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    const PgnImportResult r = import_text(
        db, dir,
        tagged("A", "B", "1. e4 e5 *") + tagged("Bad", "First move", "1. Ke2 e5 2. d4 *") +
            // A game that breaks off later is kept as far as it reads.
            tagged("C", "D", "1. d4 d5 2. Kd3 Nf6 *") + tagged("E", "F", "1. c4 *"));
    EXPECT_EQ(r.new_ids.size(), 3u);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.errors, (std::vector<std::string>{"parse error: PgnError: 1. Ke2: illegal move"}));
    EXPECT_EQ(db.get_game(2).white, "C");
    EXPECT_EQ(db.get_game(2).n_plies, 2);
    EXPECT_EQ(db.get_game(3).white, "E");
}

TEST(DatabaseImport, FailedGamesAreCountedNumberedAndAtMostTenAreDescribed) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    const std::string reason(300, 'r');
    db.conn().exec("CREATE TRIGGER refuse BEFORE INSERT ON games WHEN NEW.white = 'Refused' "
                   "BEGIN SELECT RAISE(ABORT, '" + reason + "'); END");
    std::string text = tagged("Kept", "X", "1. e4 *");
    for (int i = 0; i < 12; ++i) text += tagged("Refused", "X", "1. e4 *");
    text += tagged("Kept too", "X", "1. d4 *");
    const PgnImportResult r = import_text(db, dir, text);
    EXPECT_EQ(r.new_ids.size(), 2u);
    EXPECT_EQ(r.skipped, 12);
    ASSERT_EQ(r.errors.size(), 10u);
    const std::string first = "game 2: DatabaseError: " + reason;
    EXPECT_EQ(r.errors[0], first.substr(0, 200));
    EXPECT_EQ(r.errors[9].substr(0, 24), "game 11: DatabaseError: ");
    // A refused game leaves nothing behind.
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT COUNT(*) FROM players WHERE canonical_name = 'Refused'"), "0");
    EXPECT_EQ(db.count_games(), 2);
}

TEST(DatabaseImport, AFailingIndexKeepsTheGame) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    db.conn().exec("CREATE TRIGGER no_index BEFORE INSERT ON positions BEGIN SELECT RAISE(ABORT, 'no index'); END");
    const PgnImportResult r = import_text(db, dir, tagged("A", "B", SCHOLAR));
    EXPECT_EQ(r.new_ids.size(), 1u);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT COUNT(*) FROM positions"), "0");
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT COUNT(*) FROM position_structures"), "0");
    EXPECT_EQ(db.get_game(1).n_plies, 7);
}

// The index writer keeps its statements from game to game: one that failed
// for a game must serve the next one with that game's own values.
TEST(DatabaseImport, AGameWhoseIndexFailedLeavesTheNextGameIndexedUnderItsOwnId) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    db.conn().exec("CREATE TRIGGER no_index BEFORE INSERT ON position_structures WHEN NEW.game_id = 1 "
                   "BEGIN SELECT RAISE(ABORT, 'no index'); END");
    const PgnImportResult r =
        import_text(db, dir, tagged("A", "B", SCHOLAR) + tagged("C", "D", "1. d4 d5 2. c4 *") + tagged("E", "F", "1. e4 *"));
    EXPECT_EQ(r.new_ids, (std::vector<GameId>{1, 2, 3}));
    EXPECT_TRUE(r.errors.empty());
    // The failed game keeps neither index; each other game has one row per ply.
    for (const char* table : {"positions", "position_structures"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(dbtest::text_of(db.conn(), std::string("SELECT group_concat(game_id || ':' || n) FROM (SELECT "
                                                         "game_id, COUNT(*) AS n FROM ") +
                                                 table + " GROUP BY game_id ORDER BY game_id)"),
                  "2:3,3:1");
    }
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT COUNT(DISTINCT dup_hash) FROM games WHERE id IN (2, 3)"), "2");
}

// An import runs with settings of its own for its many commits; the
// connection has its own back when it ends, as after one that failed.
TEST(DatabaseImport, TheConnectionsSettingsAreAsBeforeAfterAnImport) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    const char* pragmas[] = {"cache_size", "temp_store", "wal_autocheckpoint", "mmap_size"};
    auto settings = [&] {
        std::string all;
        for (const char* p : pragmas) all += std::string(p) + "=" + dbtest::text_of(db.conn(), std::string("PRAGMA ") + p) + " ";
        return all;
    };
    const std::string before = settings();
    EXPECT_EQ(import_text(db, dir, tagged("A", "B", SCHOLAR)).new_ids.size(), 1u);
    EXPECT_EQ(settings(), before);
    db.conn().exec("CREATE TRIGGER refuse BEFORE INSERT ON games BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(import_text(db, dir, tagged("C", "D", SCHOLAR)).skipped, 1);
    EXPECT_EQ(settings(), before);
}

TEST(DatabaseImport, AFileThatCannotBeReadIsAnError) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    EXPECT_THROW(db.import_pgn_file(dir.file("missing.pgn")), FileNotFoundError);
    EXPECT_THROW(db.import_pgn_file(dir.file("")), AnalysisError);  // a folder
    EXPECT_EQ(db.count_games(), 0);
}

TEST(DatabaseExport, ExportedGamesImportElsewhereAsTheSameGames) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    import_text(db, dir,
                tagged("A", "B", "1. e4 {comment} e5 (1... c5 2. Nf3) 2. Nf3 $1 *") + tagged("C", "D", SCHOLAR));
    const GameId analysed = db.insert_measurement(dbtest::analysed_game({"d4", "d5", "c4"}));
    const GameId rebuilt = db.insert_measurement(dbtest::analysed_game({"c4", "e5"}, "Rebuilt", "Game"));
    db.conn().exec("UPDATE games SET pgn_text = NULL WHERE id = " + std::to_string(rebuilt));
    db.conn().exec("INSERT INTO games (white, black, n_plies) VALUES ('Nothing', 'Stored', 0)");
    db.backfill_dup_hashes();

    const QString out = dir.file("export/out.pgn");
    EXPECT_THROW(db.export_pgns_to_file({1}, out), ValueError);  // no such folder
    const QString file = dir.file("out.pgn");
    EXPECT_EQ(db.export_pgns_to_file({2, 1, analysed, rebuilt, 5, 99}, file), 4);
    const std::string text = dbtest::read_file(file);
    EXPECT_EQ(text.substr(0, 16), "[Event \"Casual\"]");
    EXPECT_NE(text.find("1-0\n\n[Event"), std::string::npos);  // game 2 first, then one empty line
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    EXPECT_NE(text.find("comment"), std::string::npos);
    EXPECT_NE(text.find("$1"), std::string::npos);
    EXPECT_NE(text.find("c5"), std::string::npos);
    EXPECT_NE(text.find("[White \"Rebuilt\"]"), std::string::npos);

    AnalysisDatabase other(dir.file("other.db"));
    const PgnImportResult r = other.import_pgn_file(file);
    EXPECT_EQ(r.new_ids.size(), 4u);
    auto hashes = [](AnalysisDatabase& d, const char* order) {
        SQLite::Statement st(d.conn(), std::string("SELECT dup_hash, n_plies FROM games WHERE white != 'Nothing' ORDER BY ") + order);
        std::vector<std::string> out;
        while (st.executeStep()) out.push_back(st.getColumn(0).getString() + "/" + st.getColumn(1).getString());
        return out;
    };
    db.backfill_dup_hashes();
    std::vector<std::string> mine = hashes(db, "dup_hash");
    mine.erase(std::remove_if(mine.begin(), mine.end(), [](const std::string& s) { return s.front() == '/'; }),
               mine.end());  // the rebuilt game has no stored text, so no hash here
    std::vector<std::string> theirs = hashes(other, "dup_hash");
    for (const std::string& h : mine) EXPECT_NE(std::find(theirs.begin(), theirs.end(), h), theirs.end()) << h;
    EXPECT_EQ(other.get_pgn(1).value(), db.get_pgn(2).value());
}
