// Players, their aggregate over many games, merged names, the database's
// counts, and backups.
#include <QFileInfo>

#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/database.h"
#include "database_support.h"

using namespace analysis;
using dbtest::ScratchFolder;

namespace {

// One analysed game with the player's side's plies given as (phase, bucket,
// strength); the other side plays "Best" moves of 3000.
struct PlyPlan {
    const char* phase;
    const char* bucket;
    double strength;
};

GameId store(AnalysisDatabase& db, const std::string& white, const std::string& black, const std::string& result,
             const std::string& date, const std::vector<PlyPlan>& white_plies, const std::vector<PlyPlan>& black_plies) {
    static const char* moves[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    Measurement m;
    m.white = white;
    m.black = black;
    m.result = result;
    m.date = date;
    m.eco = "A04";
    m.event = "Club match";
    m.site = "Zürich";
    const std::size_t n = std::max(white_plies.size(), black_plies.size());
    for (std::size_t i = 0; i < 2 * n; ++i) {
        const auto& plan = i % 2 ? black_plies : white_plies;
        const std::size_t k = i / 2;
        PlyMeasurement p;
        p.ply = static_cast<int>(i + 1);
        p.side = i % 2 ? "black" : "white";
        p.played_san = moves[i % 4];
        p.best_san = p.played_san;
        p.phase = k < plan.size() ? plan[k].phase : "Opening";
        p.assessment = k < plan.size() ? plan[k].bucket : "Best";
        p.strength = k < plan.size() ? plan[k].strength : 3000.0;
        m.plies.push_back(p);
    }
    m.n_plies = static_cast<int>(m.plies.size());
    m.white_measurement = build_player_measurement(m.plies, "white", white);
    m.black_measurement = build_player_measurement(m.plies, "black", black);
    m.engine_multipv = 1;
    m.source = "engine";
    return db.insert_measurement(m);
}

double share(const PlayerStats& s, const std::string& bucket) {
    for (const auto& [name, value] : s.assessment_pct)
        if (name == bucket) return value;
    return -1.0;
}

}  // namespace

TEST(PlayerAggregation, RatingsBucketsAndResultsComeFromThePlayersOwnMoves) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    store(db, "Lasker", "Tarrasch", "1-0", "1908-08-17",
          {{"Opening", "Best", 3800}, {"Middle", "Shaky", 2000}, {"End", "Surrender", 500}},
          {{"Opening", "Bad", 100}, {"Middle", "Bad", 100}, {"End", "Bad", 100}});
    store(db, "Tarrasch", "Lasker", "1-0", "1908-?\?-?\?", {{"Opening", "Best", 3000}},
          {{"Middle", "Fumble", 1000}, {"Play", "", 0}});
    store(db, "Lasker", "Lasker", "1-0", "1910-01-01", {{"Opening", "Best", 3600}}, {{"End", "Best", 3400}});
    store(db, "Lasker", "Marshall", "1/2-1/2", "1907-01-26", {}, {});

    const PlayerStats s = db.player_aggregation("Lasker");
    EXPECT_EQ(s.canonical_name, "Lasker");
    EXPECT_EQ(s.n_games, 4);
    EXPECT_EQ(s.wins, 2);    // game 1, and the game against himself from White's side
    EXPECT_EQ(s.losses, 1);  // game 2
    EXPECT_EQ(s.draws, 1);
    // Opening 3800, 3600; Middle 2000, 1000; End 500, 3400; "Play" counts nowhere.
    EXPECT_EQ(s.n_plies, 6);
    EXPECT_DOUBLE_EQ(s.rating_opening, 3700.0);
    EXPECT_DOUBLE_EQ(s.rating_middle, 1500.0);
    EXPECT_DOUBLE_EQ(s.rating_end, 1950.0);
    EXPECT_DOUBLE_EQ(s.rating_ome, (3800 + 3600 + 2000 + 1000 + 500 + 3400) / 6.0);
    EXPECT_DOUBLE_EQ(s.rating_me, (2000 + 1000 + 500 + 3400) / 4.0);
    EXPECT_EQ(s.assessment_counts.items(),
              (std::vector<AssessmentCounts::Item>{
                  {"Best", 3}, {"Intriguing", 0}, {"Shaky", 1}, {"Fumble", 1}, {"Bad", 0}, {"Very Bad", 1}}));
    EXPECT_DOUBLE_EQ(share(s, "Best"), 0.5);
    EXPECT_DOUBLE_EQ(share(s, "Very Bad"), 1.0 / 6.0);
    EXPECT_EQ(s.assessment_pct.size(), 6u);

    PlayerFilters in_1908;
    in_1908.date_from = "1908-01-01";
    in_1908.date_to = "1908-12-31";
    const PlayerStats y = db.player_aggregation("Lasker", in_1908);
    EXPECT_EQ(y.n_games, 2);  // "1908-??-??" lies inside the year
    EXPECT_EQ(y.n_plies, 4);

    PlayerFilters against;
    against.opponent = "TARR";
    EXPECT_EQ(db.player_aggregation("Lasker", against).n_games, 2);
    PlayerFilters elsewhere;
    elsewhere.site = "zür";
    elsewhere.event = "club";
    elsewhere.eco_prefix = "A0";
    EXPECT_EQ(db.player_aggregation("Lasker", elsewhere).n_games, 4);
    elsewhere.eco_prefix = "B";
    EXPECT_EQ(db.player_aggregation("Lasker", elsewhere).n_games, 0);
}

TEST(PlayerAggregation, UnanalysedGamesCountOnlyAsGamesAndCappedRatingsSkipZero) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    const QString pgn = dir.file("games.pgn");
    dbtest::write_file(pgn, "[White \"Capablanca\"]\n[Black \"X\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n"
                            "[White \"Y\"]\n[Black \"Capablanca\"]\n[Result \"1-0\"]\n\n1. d4 1-0\n");
    db.import_pgn_file(pgn);
    const PlayerStats u = db.player_aggregation("Capablanca");
    EXPECT_EQ(u.n_games, 2);
    EXPECT_EQ(u.wins, 1);
    EXPECT_EQ(u.losses, 1);
    EXPECT_EQ(u.n_plies, 0);
    EXPECT_EQ(u.rating_ome, 0.0);
    EXPECT_EQ(u.end_calibrated, 0.0);
    for (const auto& [bucket, value] : u.assessment_pct) EXPECT_EQ(value, 0.0) << bucket;
    EXPECT_FALSE(u.elo_external);

    store(db, "Alekhine", "Euwe", "1-0", "1935-10-03", {{"End", "Best", 3000}}, {});
    store(db, "Euwe", "Alekhine", "1-0", "1935-10-05", {}, {{"End", "Best", 3000}});
    db.conn().exec("UPDATE games SET white_end_calibrated = 0, white_gsr_overall = 2500 WHERE white = 'Alekhine'");
    db.conn().exec("UPDATE games SET black_end_calibrated = 2000, black_gsr_overall = 2700 WHERE black = 'Alekhine'");
    db.set_player_elo("Alekhine", 2690);
    const PlayerStats a = db.player_aggregation("Alekhine");
    EXPECT_EQ(a.end_calibrated, 2000.0);
    EXPECT_EQ(a.gsr_overall, 2600.0);
    EXPECT_EQ(a.elo_external, 2690);
}

TEST(Players, ListsCountGamesOnceAndKeepEloUntilCleared) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    store(db, "Bronstein", "Bronstein", "*", "1950-01-01", {}, {});
    store(db, "Anand", "Bronstein", "*", "1990-?\?-?\?", {}, {});
    store(db, "Anand", "Caruana", "*", "", {}, {});
    db.set_player_elo("Zukertort", 2600);  // a name without games gets a row
    db.set_player_elo("Anand", 2750);
    EXPECT_EQ(db.get_player_elo("Anand"), 2750);
    db.set_player_elo("Anand", std::nullopt);
    EXPECT_FALSE(db.get_player_elo("Anand"));
    EXPECT_FALSE(db.get_player_elo("Nobody"));

    std::vector<std::pair<std::string, int>> listed;
    for (const PlayerSummary& p : db.list_players()) listed.emplace_back(p.canonical_name, p.n_games);
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, int>>{
                          {"Anand", 2}, {"Bronstein", 2}, {"Caruana", 1}, {"Zukertort", 0}}));
    EXPECT_EQ(db.list_players().back().elo_external, 2600);

    const DatabaseStats stats = db.database_stats();
    EXPECT_EQ(stats.n_games, 3);
    EXPECT_EQ(stats.n_analyzed, 3);
    EXPECT_EQ(stats.n_players, 4);
    EXPECT_EQ(stats.date_min, "1950-01-01");
    EXPECT_EQ(stats.date_max, "1990-?\?-?\?");  // a known year counts; "" does not
    AnalysisDatabase empty(dir.file("empty.db"));
    EXPECT_EQ(empty.database_stats().date_min, "");
}

// The date range spans every game whose year is known, however little else
// of its date is; wholly unknown dates stay out.
TEST(Players, TheDateRangeSpansEveryKnownYear) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    for (const char* date : {"1912-05-01", "1858", "1750-?\?-?\?", "?\?\?\?-?\?-?\?", "?\?50-01-01", "1999-12-31", ""})
        store(db, "Anderssen", "Morphy", "*", date, {}, {});
    const DatabaseStats stats = db.database_stats();
    EXPECT_EQ(stats.date_min.substr(0, 4), "1750");
    EXPECT_EQ(stats.date_max.substr(0, 4), "1999");
}

TEST(Players, MergingRenamesGamesAndGathersTheAliases) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    store(db, "Nimzowitsch, A", "Capablanca", "0-1", "1927-01-01", {}, {});
    store(db, "Capablanca", "Nimzovich", "1-0", "1927-02-01", {}, {});
    store(db, "Nimzowitsch", "Alekhine", "1/2-1/2", "1927-03-01", {}, {});
    const std::string pgn = db.get_pgn(2).value();
    db.conn().exec("UPDATE players SET aliases = '[\"Nimzo\", \"Aron N.\"]' WHERE canonical_name = 'Nimzovich'");
    db.set_player_elo("Nimzovich", 2600);
    db.set_player_elo("Nimzowitsch, A", 2620);

    db.merge_players("Nimzowitsch", {"Nimzowitsch, A", "Nimzovich", "Nimzowitsch", "Nimzovich"});
    const auto players = db.list_players();
    const auto it = std::find_if(players.begin(), players.end(),
                                 [](const PlayerSummary& p) { return p.canonical_name == "Nimzowitsch"; });
    ASSERT_NE(it, players.end());
    EXPECT_EQ(it->n_games, 3);
    EXPECT_EQ(it->aliases, (std::vector<std::string>{"Aron N.", "Nimzo", "Nimzovich", "Nimzowitsch, A"}));
    EXPECT_EQ(it->elo_external, 2620);  // the canonical row had none: the first merged one that has
    EXPECT_EQ(players.size(), 3u);       // Capablanca, Alekhine and the merged one
    EXPECT_EQ(db.get_game(2).black, "Nimzowitsch");
    EXPECT_EQ(db.get_pgn(2).value(), pgn);  // stored texts keep the old name
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT aliases FROM players WHERE canonical_name = 'Nimzowitsch'"),
              R"(["Aron N.", "Nimzo", "Nimzovich", "Nimzowitsch, A"])");

    db.set_player_elo("Capablanca", 2725);
    db.merge_players("Capablanca", {"Alekhine"});
    EXPECT_EQ(db.get_player_elo("Capablanca"), 2725);  // the canonical Elo stays
}

TEST(DatabaseBackup, ARestoreBringsBackTheDataAndLeavesEveryConnectionSound) {
    ScratchFolder dir;
    const QString path = dir.file("analysis.db");
    AnalysisDatabase db(path);
    const GameId kept = db.insert_measurement(dbtest::analysed_game(dbtest::SCHOLARS_MATE));
    const QString saved = dir.file("backups/monday.db");
    db.backup(saved);
    EXPECT_TRUE(AnalysisDatabase::is_valid_database(saved));

    db.delete_game(kept);
    db.insert_measurement(dbtest::analysed_game({"d4"}, "Later"));
    AnalysisDatabase other(path);
    EXPECT_EQ(other.count_games(), 1);

    db.restore(saved);
    EXPECT_EQ(dbtest::ids_of(db.list_games()), std::vector<GameId>{kept});
    EXPECT_EQ(other.get_game(kept).n_plies, 7);  // another open object sees the restored data
    EXPECT_EQ(dbtest::text_of(db.conn(), "PRAGMA journal_mode"), "wal");
    db.insert_measurement(dbtest::analysed_game({"c4"}, "After"));
    EXPECT_EQ(other.count_games(), 2);
    other.close();
    db.close();
    EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(saved + "-wal"));
    AnalysisDatabase reopened(path);
    EXPECT_EQ(reopened.count_games(), 2);
}

TEST(DatabaseBackup, BadSourcesAndTargetsAreRefusedAndTheDataStays) {
    ScratchFolder dir;
    const QString path = dir.file("analysis.db");
    AnalysisDatabase db(path);
    db.insert_measurement(dbtest::analysed_game(dbtest::SCHOLARS_MATE));
    const QString missing = dir.file("missing.db");
    try {
        db.restore(missing);
        ADD_FAILURE() << "restored from a missing file";
    } catch (const FileNotFoundError& e) {
        EXPECT_EQ(std::string(e.what()), "Backup not found: " + missing.toStdString());
    }
    const QString text = dir.file("notes.db");
    dbtest::write_file(text, "not a database");
    try {
        db.restore(text);
        ADD_FAILURE() << "restored from a text file";
    } catch (const ValueError& e) {
        EXPECT_EQ(std::string(e.what()), "Not a valid database: " + text.toStdString());
    }
    EXPECT_THROW(db.restore(path), ValueError);
    EXPECT_THROW(db.backup(path), ValueError);
    EXPECT_EQ(dbtest::read_file(text), "not a database");
    EXPECT_EQ(db.count_games(), 1);
    EXPECT_EQ(db.get_game(1).n_plies, 7);
}

TEST(DatabaseBackup, ARestoredOlderFileIsUpgradedAtTheNextOpen) {
    ScratchFolder dir;
    const QString old = dir.file("old.db");
    dbtest::load_fixture(old, "db_before_player_elo.sql");
    const QString path = dir.file("analysis.db");
    AnalysisDatabase db(path);
    db.restore(old);
    EXPECT_EQ(dbtest::column_names(db.conn(), "players").size(), 3u);  // as the backup holds it
    AnalysisDatabase next(path);
    EXPECT_EQ(dbtest::column_names(next.conn(), "players").size(), 4u);
    EXPECT_EQ(next.get_game(1).plies.at(1).assessment, "Very Bad");
}
