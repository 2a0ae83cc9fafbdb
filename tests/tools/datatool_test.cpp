// The data tool's building blocks: opening lines to the two JSON tables, PGN
// games to the statistics database, and the database read back by the GUI.
#include "chess_gui/openings.h"
#include "chess_gui/paths.h"
#include "chesslib/pgn.h"
#include "chesslib/polyglot.h"
#include "common/standard_positions.h"
#include "tools/datatool/opening_import.h"
#include "tools/datatool/stats_import.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <gtest/gtest.h>

namespace {

std::string read_fixture(const char* name) {
    QFile file(QStringLiteral(MAROVANT_FIXTURES "/") + name);
    // EXPECT rather than ASSERT: a missing fixture fails the test and then gives empty text.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

// The parse result is dereferenced without a check, so each move must be legal where it is played.
chess::Board played(std::initializer_list<const char*> moves) {
    chess::Board board;
    for (const char* uci : moves)
        board.push(*board.parse_uci(uci));
    return board;
}

}  // namespace

TEST(OpeningImport, ReplaysEveryLineAndLeavesOutTheBadOnes) {
    const opening_import::ImportResult result = opening_import::read_opening_pgn(read_fixture("lines.pgn"));
    ASSERT_EQ(result.lines.size(), 4u);
    EXPECT_EQ(result.lines[0].uci, "e2e4 e7e5 g1f3 b8c6 f1b5");
    EXPECT_EQ(result.lines[1].opening, "Grünfeld defence");
    EXPECT_EQ(result.lines[2].uci, "g1f3 d7d5 c2c4 d5c4");
    EXPECT_EQ(result.lines[2].variation, "Réti accepted");
    ASSERT_EQ(result.problems.size(), 2u);  // the illegal line and the bad code, not the file comment
    EXPECT_NE(result.problems[0].find("Illegal line"), std::string::npos);
    EXPECT_NE(result.problems[1].find("Bad code"), std::string::npos);
}

TEST(OpeningImport, ProperSpellingTouchesWholeWordsOnly) {
    // Only whole words change: "Retina" keeps its letters though it starts with "Reti", while
    // "Gruenfeld" and "Reti" inside names and brackets change.
    const std::pair<const char*, const char*> cases[] = {
        {"Gruenfeld defence", "Grünfeld defence"},
        {"Dubois-Reti defence", "Dubois-Réti defence"},
        {"Kan, Maroczy bind (Reti variation)", "Kan, Maróczy bind (Réti variation)"},
        {"Retina gambit", "Retina gambit"},
        {"Sicilian", "Sicilian"},
    };
    for (const auto& [ascii, proper] : cases)
        EXPECT_EQ(opening_import::proper_spelling(ascii), proper);
    EXPECT_TRUE(opening_import::is_eco_code("E99"));
    // A valid code is one upper-case letter from A to E and exactly two digits; lower case, F, and
    // too few or too many characters are refused.
    for (const char* bad : {"F00", "a00", "A0", "A001", "AB1", ""})
        EXPECT_FALSE(opening_import::is_eco_code(bad)) << bad;
}

TEST(OpeningImport, TablesInTheFormsTheGuiReads) {
    const auto lines = opening_import::read_opening_pgn(read_fixture("lines.pgn")).lines;
    const nlohmann::ordered_json eco = opening_import::eco_table(lines);
    ASSERT_EQ(eco.size(), 3u);  // the renamed Ruy Lopez replaces the first one
    EXPECT_EQ(eco["e2e4 e7e5 g1f3 b8c6 f1b5"], nlohmann::ordered_json::array({"C60", "Ruy Lopez, renamed"}));
    // The replaced entry keeps its place in the ordered table, so the first key is still the Ruy
    // Lopez line.
    EXPECT_EQ(eco.begin().key(), "e2e4 e7e5 g1f3 b8c6 f1b5");

    const nlohmann::ordered_json reference = opening_import::opening_reference(lines);
    ASSERT_EQ(reference["lines"].size(), 4u);  // the list keeps both
    // The dump of an ordered object keeps insertion order, so this exact string also fixes the
    // order of the four fields.
    EXPECT_EQ(reference["lines"][2].dump(),
              R"({"uci":"g1f3 d7d5 c2c4 d5c4","eco":"A09","opening":"Réti opening","variation":"Réti accepted"})");
}

TEST(DataFiles, AFailedWriteNamesThePath) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/plain";
    QString error;
    ASSERT_TRUE(opening_import::write_json(file, {{"a", 1}}, &error));
    // Below a plain file no folder can be made.
    EXPECT_FALSE(opening_import::write_json(file + "/inside.json", {{"a", 3}}, &error));
    EXPECT_TRUE(error.contains(file + "/inside.json"));
    // The statistics writer names the failed path too, the same way the JSON writer does.
    EXPECT_FALSE(stats_import::StatsBuilder().write(file + "/stats.db", &error));
    EXPECT_TRUE(error.contains(file + "/stats.db"));
}

TEST(OpeningImport, WriteKeepsTheOldFileWhenItFails) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/sub/table.json";
    QString error;
    ASSERT_TRUE(opening_import::write_json(path, {{"a", 1}}, &error));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(nlohmann::json::parse(file.readAll().toStdString())["a"], 1);
    file.close();

    // The folder becomes read and enter only, so nothing new can be made in it; the rights come
    // back before any check can end the test, so the temporary folder can still be removed.
    QFile::setPermissions(dir.path() + "/sub", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool written = opening_import::write_json(path, {{"a", 2}}, &error);
    QFile::setPermissions(dir.path() + "/sub", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (written)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_TRUE(error.contains(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old value 1 is still there after the failed write.
    EXPECT_EQ(nlohmann::json::parse(file.readAll().toStdString())["a"], 1);
}

TEST(StatsImport, CountsFinishedGamesFromTheStartOncePerGame) {
    // The limit of 5 is the number of plies counted from each game.
    stats_import::StatsBuilder builder(5);
    chess::pgn::Reader reader(read_fixture("games.pgn"));
    std::vector<std::string> reasons;
    while (auto game = reader.read_game()) {
        std::string why;
        if (!builder.add_game(*game, &why))
            reasons.push_back(why);
    }
    EXPECT_EQ(builder.games_counted(), 3);
    // One reason per left-out game, in file order; three of the six games are counted.
    EXPECT_EQ(reasons, (std::vector<std::string>{"no result", "does not start from the standard position",
                                                  "unreadable or illegal move"}));

    const std::uint64_t start = chess::polyglot_key(chess::Board());
    const auto e4 = builder.counts(start, *chess::Move::from_uci("e2e4"));
    // Two games began with e4: one won by White and one drawn.
    EXPECT_EQ(e4.games, 2);
    EXPECT_EQ(e4.white, 1);
    EXPECT_EQ(e4.draws, 1);
    EXPECT_EQ(e4.black, 0);
    // Nf3 Nf6 Ng1 Ng8 returns to the start: the repeated Nf3 counts once,
    // and plies beyond the limit (here 5) are not counted.
    EXPECT_EQ(builder.counts(start, *chess::Move::from_uci("g1f3")).games, 1);
    const chess::Board ruy = played({"e2e4", "e7e5", "g1f3", "b8c6"});
    // Bb5 is the fifth ply and is counted; a6 would be the sixth, past the limit, so its count is
    // 0.
    EXPECT_EQ(builder.counts(chess::polyglot_key(ruy), *chess::Move::from_uci("f1b5")).games, 1);
    EXPECT_EQ(builder.counts(chess::polyglot_key(played({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"})),
                             *chess::Move::from_uci("a7a6")).games, 0);
}

TEST(StatsImport, KeysAboveTwoToTheSixtyThreeAreStoredNegative) {
    const std::uint64_t after_e4 = test_positions::POLYGLOT_AFTER_E4_KEY;
    const std::uint64_t start = test_positions::POLYGLOT_START_KEY;
    // SQLite stores integers as signed 64-bit values, so keys of 2^63 and above wrap below zero,
    // and keys below it keep their value.
    EXPECT_EQ(stats_import::stored_key(after_e4), -9062197578030825066LL);  // key - 2^64
    EXPECT_EQ(stats_import::stored_key(start), static_cast<std::int64_t>(start));
}

TEST(StatsImport, DatabaseRoundTripsThroughTheGuiReader) {
    QTemporaryDir dir;
    // The test root puts stats_path under the temporary folder; forgetting loaded data before and
    // after keeps cached statistics from passing between tests.
    paths::set_test_root(dir.path());
    openings::forget_loaded_data();
    stats_import::StatsBuilder builder;
    stats_import::FileSummary summary;
    QString error;
    std::vector<double> shares;
    ASSERT_TRUE(stats_import::add_file(builder, QStringLiteral(MAROVANT_FIXTURES "/games.pgn"), summary, &error,
                                       [&](double share, std::int64_t) { shares.push_back(share); }));
    EXPECT_EQ(summary.games_read, 6);
    EXPECT_EQ(summary.games_left_out, 3);
    // Games are numbered from 1 in the summary, and only the first problem is kept.
    EXPECT_EQ(summary.first_problem, "game 4: no result");
    EXPECT_EQ(shares.back(), 1.0);
    ASSERT_TRUE(builder.write(openings::stats_path(), &error)) << error.toStdString();
    // After a successful write no ".part" file is left next to the database.
    EXPECT_FALSE(QFile::exists(openings::stats_path() + ".part"));

    {
        SQLite::Database db(openings::stats_path().toStdString());
        SQLite::Statement index(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'opening_moves' "
                                    "AND sql LIKE '%zobrist%'");
        ASSERT_TRUE(index.executeStep());
        EXPECT_EQ(index.getColumn(0).getInt(), 1);
        SQLite::Statement rows(db, "SELECT count(*) FROM opening_moves");
        ASSERT_TRUE(rows.executeStep());
        // Every row the builder holds reaches the table.
        EXPECT_EQ(std::size_t(rows.getColumn(0).getInt64()), builder.rows());
    }

    const auto after_e4 = openings::stats_for(played({"e2e4"}));
    ASSERT_EQ(after_e4.size(), 2u);
    EXPECT_EQ(after_e4[0].games + after_e4[1].games, 2);
    const auto start = openings::stats_for(chess::Board());
    ASSERT_EQ(start.size(), 2u);
    EXPECT_EQ(start[0].uci, "e2e4");
    // A win and a draw score (1 + 0.5) / 2 = 75 percent for White.
    EXPECT_DOUBLE_EQ(start[0].score, 75.0);  // a win and a draw for White

    // A missing file fails, and the error names it.
    EXPECT_FALSE(stats_import::add_file(builder, dir.path() + "/absent.pgn", summary, &error));
    EXPECT_TRUE(error.contains("absent.pgn"));
    openings::forget_loaded_data();
}
