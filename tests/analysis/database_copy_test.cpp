// Copying games between databases.
#include <QFileInfo>

#include <gtest/gtest.h>

#include <numeric>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/database.h"
#include "database_support.h"

using namespace analysis;
using dbtest::ScratchFolder;

namespace {

// The second question mark in each pair is escaped so the date tag holds two literal question
// marks for the unknown month and day, and no trigraph can form.
const std::string OPERA = "[White \"Morphy\"]\n[Black \"Duke Karl\"]\n[Date \"1858.?\?.?\?\"]\n\n"
                          "1. e4 e5 2. Nf3 d6 3. d4 Bg4 *\n\n";
const std::string OTHER = "[White \"Tal\"]\n[Black \"Botvinnik\"]\n\n1. d4 d5 *\n\n";

}  // namespace

// The target already holds all three selected games, so the first copy skips every one of them. A
// second copy into a new file, with an id listed twice, brings each game over once, together with
// its plies, players and position index.
TEST(DatabaseCopy, GamesGoOverWithTheirPliesPlayersAndIndexAndDuplicatesStayOut) {
    ScratchFolder dir;
    AnalysisDatabase source(dir.file("source.db"));
    const QString pgn = dir.file("games.pgn");
    dbtest::write_file(pgn, OPERA + OTHER);
    source.import_pgn_file(pgn);  // 1, 2
    // insert_measurement stores the game without a duplicate hash, unlike the two imported games.
    const GameId analysed = source.insert_measurement(dbtest::analysed_game(dbtest::SCHOLARS_MATE));  // 3
    // This rating is set only in the source; the last check shows it is not carried over.
    source.set_player_elo("Morphy", 2690);

    // The path lies in a subfolder that does not exist yet, so opening the database here must
    // create that folder as well as the file.
    const QString target_path = dir.file("target/merged.db");
    {
        // The target lives in its own scope, so its connection is released before copy_games_to
        // opens the same file.
        AnalysisDatabase target(target_path);
        target.import_pgn_file(pgn);  // already holds both imported games
        // The same analysed game stored there without a hash is still recognised.
        target.insert_measurement(dbtest::analysed_game(dbtest::SCHOLARS_MATE));
    }
    // The ids are out of order and include the hashless analysed game. All three match by content,
    // so the result is 0 copied and 3 skipped, with no errors.
    const CopyGamesResult r = source.copy_games_to(target_path, {analysed, 2, 1});
    EXPECT_EQ(r.copied, 0);
    EXPECT_EQ(r.skipped_duplicates, 3);
    EXPECT_TRUE(r.errors.empty());

    const QString fresh_path = dir.file("fresh.db");
    // Id 1 appears twice, yet the result is 3 copied, so a repeated id adds no second row.
    const CopyGamesResult all = source.copy_games_to(fresh_path, {3, 1, 2, 1}, false);
    EXPECT_EQ(all.copied, 3);
    AnalysisDatabase fresh(fresh_path);
    // Rows come in the source table's order.
    const auto games = fresh.list_games({}, 0, 0, "id");
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0].white, "Morphy");
    // The third row is the analysed game, whose white name is the helper's default.
    EXPECT_EQ(games[2].white, "Anderssen");
    Measurement copied = fresh.get_game(3);
    EXPECT_EQ(copied, source.get_game(analysed));
    EXPECT_EQ(fresh.get_pgn(1), source.get_pgn(1));
    // The copy indexes positions even for the game the source never indexed: 7 rows for its seven
    // plies. Every copied game also gets a 40-character duplicate hash.
    EXPECT_EQ(dbtest::text_of(fresh.conn(), "SELECT COUNT(*) FROM positions WHERE game_id = 3"), "7");
    EXPECT_EQ(dbtest::text_of(fresh.conn(), "SELECT COUNT(*) FROM games WHERE length(dup_hash) = 40"), "3");
    // Six names: four from the two imported games and two from the analysed one.
    EXPECT_EQ(fresh.list_players().size(), 6u);
    EXPECT_FALSE(fresh.get_player_elo("Morphy"));  // known Elo stays with the source
}

// Games whose PGN cannot be read are copied without a hash. A game with no PGN at all is skipped,
// and each failure gets its own line in errors.
TEST(DatabaseCopy, GamesWithoutReadablePgnAreCopiedOrReportedOneByOne) {
    ScratchFolder dir;
    AnalysisDatabase source(dir.file("source.db"));
    for (int i = 0; i < 3; ++i) source.insert_measurement(dbtest::analysed_game({"e4", "e5"}, "P" + std::to_string(i)));
    // "Zz9" is no legal move, so games 1 and 2 keep text that cannot be parsed.
    source.conn().exec("UPDATE games SET pgn_text = '1. Zz9 *' WHERE id IN (1, 2)");
    source.conn().exec("UPDATE games SET pgn_text = NULL WHERE id = 3");
    const CopyGamesResult r = source.copy_games_to(dir.file("target.db"), {1, 2, 3});
    EXPECT_EQ(r.copied, 2);  // no hash, so neither is taken for the other's duplicate
    EXPECT_EQ(r.skipped_duplicates, 0);
    // Each error has the form "game <id>: <reason>".
    EXPECT_EQ(r.errors, (std::vector<std::string>{"game 3: no PGN stored"}));
    AnalysisDatabase target(dir.file("target.db"));
    EXPECT_EQ(dbtest::text_of(target.conn(), "SELECT COUNT(*) FROM games WHERE dup_hash IS NULL"), "2");
    // The moves come from the stored plies, two per game, and not from the PGN text.
    EXPECT_EQ(dbtest::text_of(target.conn(), "SELECT COUNT(*) FROM moves"), "4");
}

// A trigger in the target aborts the third-ply insert of game 2. That game is rolled back
// completely, while the games before and after it still arrive.
TEST(DatabaseCopy, AGameThatFailsLeavesNothingInTheTarget) {
    ScratchFolder dir;
    AnalysisDatabase source(dir.file("source.db"));
    source.insert_measurement(dbtest::analysed_game({"e4", "e5"}, "Kept"));
    source.insert_measurement(dbtest::analysed_game({"d4", "d5", "c4"}, "Refused", "Nobody Else"));
    source.insert_measurement(dbtest::analysed_game({"c4"}, "Kept too"));
    const QString target_path = dir.file("target.db");
    {
        AnalysisDatabase target(target_path);
        // Game 3 also plays c4, but as ply 1, so only game 2 matches both conditions.
        target.conn().exec("CREATE TRIGGER refuse BEFORE INSERT ON moves WHEN NEW.played_san = 'c4' AND NEW.ply = 3 "
                           "BEGIN SELECT RAISE(ABORT, 'refused by the target'); END");
    }
    const CopyGamesResult r = source.copy_games_to(target_path, {1, 2, 3});
    EXPECT_EQ(r.copied, 2);
    EXPECT_EQ(r.errors, (std::vector<std::string>{"game 2: refused by the target"}));
    AnalysisDatabase target(target_path);
    EXPECT_EQ(dbtest::text_of(target.conn(), "SELECT group_concat(white, '|') FROM games"), "Kept|Kept too");
    // Three rows: two plies from the first game and one from the third. No move of the refused
    // game remains.
    EXPECT_EQ(dbtest::text_of(target.conn(), "SELECT COUNT(*) FROM moves"), "3");
    EXPECT_EQ(dbtest::text_of(target.conn(), "SELECT COUNT(*) FROM positions"), "3");
    // The player who appears only in the refused game is rolled back with it.
    EXPECT_EQ(dbtest::text_of(target.conn(), "SELECT COUNT(*) FROM players WHERE canonical_name = 'Nobody Else'"), "0");
}

// Forty thousand ids, of which only three exist, must be handled without error. An empty id list
// must not even create the target file.
TEST(DatabaseCopy, LongIdListsAreReadInPartsAndNoIdsTouchNothing) {
    ScratchFolder dir;
    AnalysisDatabase source(dir.file("source.db"));
    for (int i = 0; i < 3; ++i) source.insert_measurement(dbtest::analysed_game({"e4"}, "P" + std::to_string(i)));
    std::vector<GameId> ids(40000);
    // Reverse iterators make iota fill the vector in descending order, from 40000 down to 1.
    std::iota(ids.rbegin(), ids.rend(), 1);  // 40000 down to 1: three of them exist
    // Ids with no matching game are neither copied nor reported as errors.
    const CopyGamesResult r = source.copy_games_to(dir.file("target.db"), ids);
    EXPECT_EQ(r.copied, 3);
    EXPECT_TRUE(r.errors.empty());

    const QString untouched = dir.file("untouched.db");
    // With no ids the call returns before the target file is created; the next check proves the
    // file is absent.
    const CopyGamesResult none = source.copy_games_to(untouched, {});
    EXPECT_EQ(none.copied + none.skipped_duplicates, 0);
    EXPECT_FALSE(QFileInfo::exists(untouched));
}

// Progress is reported during the copy. An exception thrown from the callback ends the copy and
// keeps the games already written.
TEST(DatabaseCopy, ProgressFollowsTheGamesAndACancelKeepsWhatWasCopied) {
    ScratchFolder dir;
    AnalysisDatabase source(dir.file("source.db"));
    std::string text;
    // 120 one-game records, each with a distinct white name from P1 to P120, so the cut-off point
    // can be seen later.
    for (int i = 1; i <= 120; ++i) text += "[White \"P" + std::to_string(i) + "\"]\n\n1. e4 e5 *\n\n";
    const QString pgn = dir.file("games.pgn");
    dbtest::write_file(pgn, text);
    std::vector<GameId> ids = source.import_pgn_file(pgn).new_ids;
    ASSERT_EQ(ids.size(), 120u);

    std::vector<std::pair<int, int>> calls;
    const CopyGamesResult all =
        source.copy_games_to(dir.file("all.db"), ids, true, [&](int done, int total) { calls.emplace_back(done, total); });
    EXPECT_EQ(all.copied, 120);
    EXPECT_FALSE(all.cancelled);
    // Reports come for the first game, then after every further 50 (51 and 101), and once at the
    // end: four calls for 120 games.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 120}, {51, 120}, {101, 120}, {120, 120}}));

    const QString cut = dir.file("cut.db");
    const CopyGamesResult r = source.copy_games_to(cut, ids, true, [](int done, int) {
        // The throw comes from the report for game 51. The result marks the copy cancelled and
        // counts 51 games copied.
        if (done == 51) throw Cancelled("cancelled");
    });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.copied, 51);
    // Opening the file raw, without AnalysisDatabase, checks the file on disk: it passes the
    // integrity check and holds P51 but not P52.
    SQLite::Database raw = dbtest::raw(cut);
    EXPECT_EQ(dbtest::text_of(raw, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(dbtest::text_of(raw, "SELECT COUNT(*) FROM games"), "51");
    EXPECT_EQ(dbtest::text_of(raw, "SELECT COUNT(*) FROM games WHERE white = 'P51'"), "1");
    EXPECT_EQ(dbtest::text_of(raw, "SELECT COUNT(*) FROM games WHERE white = 'P52'"), "0");
}
