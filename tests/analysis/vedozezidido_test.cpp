// The rating test's data loader, its ratings and the engine runner, against the
// scripted fake engine and the real one.
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/engine_adapter.h"
#include "chess_gui/analysis/vedozezidido.h"
#include "failure_text.h"
#include "fake_engine_dir.h"

using namespace analysis;
using nlohmann::ordered_json;

namespace {

const std::string kMini = MAROVANT_FIXTURES "/vedozezidido_mini.json";

// Writes a data file into a temporary folder and returns its path.
class DataFile {
public:
    // The file is written and closed within this line, because the temporary stream is destroyed
    // at the end of the statement, so the text is on disk before path() is ever read.
    explicit DataFile(const std::string& text) {
        path_ = dir_.filePath(QStringLiteral("data.json")).toStdString();
        std::ofstream(path_) << text;
    }
    const std::string& path() const { return path_; }

private:
    // QTemporaryDir removes its folder, and with it the data file, when the DataFile is destroyed,
    // so the object must outlive every use of path().
    QTemporaryDir dir_;
    std::string path_;
};

// Builds a game whose plies carry only a side, a score and an index counted from 0; moves, matched
// key and elapsed time stay empty or zero, so the rating formulas can be checked in isolation.
GameResult game_with_scores(const std::vector<std::pair<std::string, double>>& plies) {
    GameResult g;
    int i = 0;
    for (const auto& [side, score] : plies) g.plies.push_back(PlyResult{i++, side, "", "", std::nullopt, score, 0});
    return g;
}

}  // namespace

// Move numbers, dots, the ellipsis character and outer spaces are dropped, and zero castling
// becomes letter-O castling, while check signs are kept: "0-0-0+" becomes "O-O-O+".
TEST(TestData, MoveKeysAreNormalisedToSan) {
    const std::pair<const char*, const char*> cases[] = {
        {"12.f4+", "f4+"},   {"12. ... Kf5", "Kf5"}, {"… Kg8", "Kg8"},     {"12...Rxe1+", "Rxe1+"},
        {"12…Qh5", "Qh5"},   {"1.e4", "e4"},         {"  Nf3 ", "Nf3"},    {"0-0", "O-O"},
        {"0-0-0+", "O-O-O+"}, {"7.0-0", "O-O"},      {"12... 0-0-0", "O-O-O"}, {"Nf3", "Nf3"},
    };
    for (const auto& [key, expected] : cases) EXPECT_EQ(normalise_move_key(key), expected) << key;
}

TEST(TestData, LoadingAddsNormalisedTablesInFileOrder) {
    const ordered_json data = load_test_data(kMini);
    std::vector<std::string> slugs;
    for (const auto& [slug, school] : data["schools"].items()) slugs.push_back(slug);
    EXPECT_EQ(slugs, (std::vector<std::string>{"romantic", "hyper_modern", "empty"}));

    // The second game of the romantic school; the first ply's scores are listed under "0-0" in the
    // file, so its normalised table shows the key as "O-O" in the same position.
    const ordered_json& evergreen = data["schools"]["romantic"]["games"][1]["test_plies"];
    EXPECT_EQ(evergreen[0]["scores_normalised"].dump(), R"({"Qb3":30,"O-O":20,"cxd4":10})");
    EXPECT_EQ(evergreen[0]["historical_san"], "O-O");
    EXPECT_EQ(evergreen[1]["historical_san"], "d3");
    // The third test ply has no recorded move in the fixture, so no historical_san key is added to
    // it rather than an empty one.
    EXPECT_FALSE(evergreen[2].contains("historical_san"));
    EXPECT_EQ(evergreen[0]["scores"].dump(), R"({"Qb3":30,"0-0":20,"cxd4":10})");  // the original stays

    // Keys that normalise alike: the later score at the first key's place.
    const DataFile clash(
        R"({"schools":{"s":{"games":[{"id":"g","starting_fen":"x","test_plies":[{"side":"white","scores":{"0-0":10,"Nf3":30,"O-O":20}}]}]}}})");
    // "0-0" and "O-O" both normalise to "O-O": the later score, 20, replaces 10 but stays in the
    // first key's position, ahead of "Nf3".
    EXPECT_EQ(load_test_data(clash.path())["schools"]["s"]["games"][0]["test_plies"][0]["scores_normalised"].dump(),
              R"({"O-O":20,"Nf3":30})");
}

TEST(TestData, UnusableFilesAreErrorsWithAMessage) {
    const std::pair<const char*, const char*> cases[] = {
        {"{not json", "ValueError: Rating-test data is not valid JSON"},
        {R"({"school":{}})", "ValueError: Rating-test data: the file lacks \"schools\"."},
        {R"({"schools":{"s":{"name":"S"}}})", "ValueError: Rating-test data: school s lacks \"games\"."},
        {R"({"schools":{"s":{"games":[{"id":"g"}]}}})", "ValueError: Rating-test data: a game lacks \"test_plies\"."},
        {R"({"schools":{"s":{"games":[{"test_plies":[{"side":"white"}]}]}}})",
         "ValueError: Rating-test data: a test ply lacks \"scores\"."},
        {R"({"schools":{"s":{"games":[{"test_plies":[{"scores":{"e4":"x"}}]}]}}})",
         "ValueError: Rating-test data: the score of \"e4\" is not a number."},
    };
    for (const auto& [text, expected] : cases) {
        const DataFile file(text);
        // Only the start of the failure text is compared, because the invalid-JSON message may
        // carry the parser's own detail after the fixed words.
        EXPECT_EQ(failure_of([&] { load_test_data(file.path()); }).rfind(expected, 0), 0u)
            << text << " -> " << failure_of([&] { load_test_data(file.path()); });
    }
    // A missing file is reported under a different error kind from a malformed one, and the
    // message ends with the path that was asked for.
    EXPECT_EQ(failure_of([] { load_test_data("/nonexistent/vedozezidido.json"); }),
              "FileNotFoundError: Rating-test data not found: /nonexistent/vedozezidido.json");
}

TEST(TestRatings, SidesGamesSchoolsAndTheWholeTest) {
    // A score of 30 rates 3800, so each point is worth 3800/30 points of rating; here the mean of
    // all plies is (30 − 15) / 2 = 7.5, which gives 950.
    EXPECT_DOUBLE_EQ(game_with_scores({{"white", 30}, {"black", -15}}).total_score(), 950.0);
    EXPECT_DOUBLE_EQ(game_with_scores({{"white", 30}, {"black", 30}}).total_score(), 3800.0);
    EXPECT_DOUBLE_EQ(game_with_scores({{"white", -15}, {"black", -15}}).total_score(), -1900.0);
    EXPECT_DOUBLE_EQ(GameResult{}.total_score(), 0.0);

    const GameResult mixed = game_with_scores({{"white", 30}, {"black", 10}, {"white", 20}});
    // White's plies average (30 + 20) / 2 = 25, which rates 3166.67, and Black's single 10 rates
    // 1266.67; the total uses the mean of all three plies, 20, giving 2533.33 rather than the mean
    // of the two side ratings.
    EXPECT_NEAR(mixed.white_score(), 3166.67, 0.01);
    EXPECT_NEAR(mixed.black_score(), 1266.67, 0.01);
    EXPECT_NEAR(mixed.total_score(), 2533.33, 0.01);
    EXPECT_EQ(mixed.white_plies(), 2);
    EXPECT_EQ(mixed.black_plies(), 1);
    // A side with no plies rates 0 rather than failing on a division by zero.
    EXPECT_DOUBLE_EQ(game_with_scores({{"white", 30}}).black_score(), 0.0);

    const SchoolResult school{"s", "S",
                              {game_with_scores({{"white", 30}, {"black", -15}}), game_with_scores({{"white", 30}})}};
    // A school rates the mean of its games: (950 + 3800) / 2 = 2375.
    EXPECT_DOUBLE_EQ(school.astr(), 2375.0);
    EXPECT_DOUBLE_EQ(SchoolResult{}.astr(), 0.0);

    TestSuiteResult suite;
    const double rating_1000 = 30.0 * 1000.0 / 3800.0;  // the one score that rates 1000
    suite.schools = {school, SchoolResult{"none", "None", {}},
                     SchoolResult{"t", "T", {game_with_scores({{"white", rating_1000}})}}};
    EXPECT_NEAR(suite.schools[2].astr(), 1000.0, 1e-9);
    // The school without games is left out of the mean: (2375 + 1000) / 2 = 1687.5, where counting
    // it as 0 would give 1125.
    EXPECT_NEAR(suite.combined_astr(), 1687.5, 1e-9);
    EXPECT_DOUBLE_EQ(TestSuiteResult{}.combined_astr(), 0.0);
}

namespace {

// A game of the mini fixture, loaded (so with its normalised tables).
ordered_json mini_game(const char* slug, int index) { return load_test_data(kMini)["schools"][slug]["games"][index]; }

struct RunnerFixture : ::testing::Test {
    // The script lines follow a "name Scripted" line for the fake engine. When the fake engine is
    // missing, an empty result comes back, so callers check availability themselves and skip.
    // Commands the engine received are kept in received for inspection after the run; the search
    // depth is 5.
    GameResult run(const std::string& script, const ordered_json& game) {
        FakeEngineDir dir(QString::fromStdString("name Scripted\n" + script));
        if (!dir.available()) return {};
        SyncUCIEngine engine(dir.path().toStdString());
        engine.start();
        GameResult result = run_engine_on_game(engine, game, std::nullopt, 5);
        received = dir.received();
        return result;
    }
    QStringList received;
};

// Reduces each ply to its engine SAN, engine UCI, matched key and score, so a whole game can be
// compared in one expectation.
std::vector<std::tuple<std::string, std::string, std::optional<std::string>, double>> plies_of(const GameResult& g) {
    std::vector<std::tuple<std::string, std::string, std::optional<std::string>, double>> out;
    for (const PlyResult& p : g.plies) out.emplace_back(p.engine_move_san, p.engine_move_uci, p.matched_key, p.score);
    return out;
}

}  // namespace

TEST_F(RunnerFixture, ScoresEachMoveAndContinuesWithTheGame) {
    // c1g5 is unlisted; zz99 cannot be read; the game goes on with history each time.
    const GameResult r = run("per_go f3b3 zz99 c1g5\n", mini_game("romantic", 0));
    // The availability check comes after run because run returns an empty result without the fake
    // engine, and none of the expectations below would hold.
    if (!FakeEngineDir("").available()) GTEST_SKIP() << "the fake engine was not built";
    using P = std::tuple<std::string, std::string, std::optional<std::string>, double>;
    // An unlisted move scores −15, and an unreadable reply is kept as its raw text in both the SAN
    // and UCI fields.
    EXPECT_EQ(plies_of(r), (std::vector<P>{{"Qb3", "f3b3", std::nullopt, -15.0},
                                           {"zz99", "zz99", std::nullopt, -15.0},
                                           {"Bg5", "c1g5", std::nullopt, -15.0}}));
    EXPECT_EQ(r.game_id, "opera");
    EXPECT_EQ(r.year, 1858);
    // Running a single game leaves the school slug empty; run_test_suite fills it, as the suite
    // test further down checks.
    EXPECT_TRUE(r.school_slug.empty());
    // The third search starts from the position after 6.Bc4 Nf6.
    EXPECT_TRUE(received.contains("position fen rn1qkb1r/ppp2ppp/5n2/4p3/2B1P3/5Q2/PPP2PPP/RNB1K2R w KQkq - 2 7"))
        << received.join("\n").toStdString();
    EXPECT_TRUE(received.contains("go depth 5"));

    const GameResult listed = run("per_go f1c4 d8d7 b1c3\n", mini_game("romantic", 0));
    EXPECT_EQ(plies_of(listed), (std::vector<P>{{"Bc4", "f1c4", "Bc4", 30.0},
                                                {"Qd7", "d8d7", "Qd7", 10.0},
                                                {"Nc3", "b1c3", "Nc3", 25.0}}));
    // White's listed moves score 30 and 25, a mean of 27.5, and 27.5 × 3800 / 30 gives 3483.33.
    EXPECT_NEAR(listed.white_score(), 3483.33, 0.01);
}

TEST_F(RunnerFixture, APlyWithoutHistoryPlaysTheEnginesMove) {
    ordered_json game = mini_game("romantic", 1);
    // With both history fields removed, the game continues from the engine's own reply, Nb4,
    // instead of a recorded move.
    game["test_plies"][1].erase("historical_san");
    game["test_plies"][1].erase("historical_move");
    // The third ply's table is replaced so that Qb3, legal only after the engine's Nb4, becomes a
    // listed move worth 30.
    game["test_plies"][2]["scores_normalised"] = {{"Qb3", 30}};
    const GameResult r = run("per_go e1g1 c6b4 d1b3\n", game);
    if (!FakeEngineDir("").available()) GTEST_SKIP() << "the fake engine was not built";
    ASSERT_EQ(r.n_plies(), 3);
    EXPECT_EQ(r.plies[0].matched_key, "O-O");
    EXPECT_EQ(r.plies[0].score, 20.0);
    // After O-O Nb4 (the engine's own move), Qb3 is a listed move.
    EXPECT_EQ(r.plies[2].engine_move_san, "Qb3");
    EXPECT_EQ(r.plies[2].score, 30.0);
}

TEST_F(RunnerFixture, TheGameStopsWhereItFallsOutOfStep) {
    if (!FakeEngineDir("").available()) GTEST_SKIP() << "the fake engine was not built";
    ordered_json mismatch = mini_game("romantic", 0);
    mismatch["test_plies"][1]["side"] = "white";
    // The second test ply now claims White to move while Black is on move, so only the first ply
    // is scored.
    EXPECT_EQ(run("per_go f1c4 f8e7 b1c3\n", mismatch).n_plies(), 1);

    // A "0000" reply gives no move, so the run stops after one ply; the next line runs the same
    // game with a legal reply and gets all three plies.
    EXPECT_EQ(run("per_go f1c4 0000 b1c3\n", mini_game("romantic", 0)).n_plies(), 1);  // no move: stop
    EXPECT_EQ(run("per_go f1c4 f8e7 b1c3\n", mini_game("romantic", 0)).n_plies(), 3);

    ordered_json bad_history = mini_game("romantic", 0);
    bad_history["test_plies"][0]["historical_san"] = "Bc5";
    // The recorded move "Bc5" cannot be played in this position, so the game cannot continue past
    // the first ply.
    EXPECT_EQ(run("per_go f1c4 f8e7\n", bad_history).n_plies(), 1);

    // An unreadable move where the data has no history: recorded, and the game ends.
    ordered_json unreadable = mini_game("romantic", 1);
    unreadable["test_plies"][1].erase("historical_san");
    unreadable["test_plies"][1].erase("historical_move");
    const GameResult stopped = run("per_go e1g1 zz99 d1b3\n", unreadable);
    // The unreadable ply is still recorded with the −15 score, but with no history to fall back
    // on, nothing can be played after it.
    ASSERT_EQ(stopped.n_plies(), 2);
    EXPECT_EQ(stopped.plies[1].engine_move_san, "zz99");
    EXPECT_EQ(stopped.plies[1].score, -15.0);
}

TEST(TestSuite, LimitsAreCheckedBeforeAnythingIsLoaded) {
    TestSuiteOptions both;
    both.movetime_ms = 100;
    both.depth = 3;
    both.data_path = "/nonexistent/data.json";
    TestSuiteOptions neither;
    neither.data_path = both.data_path;
    // Both the engine path and the data path are missing, so the expected message shows that the
    // time limits are checked before either is used.
    for (const TestSuiteOptions& o : {both, neither})
        EXPECT_EQ(failure_of([&] { run_test_suite("/nonexistent/engine", o); }),
                  "ValueError: Exactly one of movetime_ms or depth must be provided.");
}

TEST(TestSuite, FiltersProgressAndTheResultDocument) {
    // The fake engine advertises a Hash option but no Threads option, and answers every search
    // with "0000", so every game ends at once with no plies.
    FakeEngineDir dir("name Scripted 2\noption name Hash type spin default 16 min 1 max 1024\ndefault 0000\n");
    if (!dir.available()) GTEST_SKIP() << "the fake engine was not built";
    std::vector<std::tuple<int, int, std::string>> progress;
    TestSuiteOptions o;
    o.depth = 2;
    o.hash_mb = 32;
    o.data_path = kMini;
    o.game_ids = std::vector<std::string>{"no-such-game"};
    o.progress = [&](int done, int total, const std::string& label) { progress.emplace_back(done, total, label); };
    const TestSuiteResult none = run_test_suite(dir.path().toStdString(), o);
    // A game filter that matches nothing still returns all three schools, each with an empty game
    // list; progress reports only the final "done" step with a total of 0, and no engine is
    // started, so the engine name stays empty.
    ASSERT_EQ(none.schools.size(), 3u);
    for (const SchoolResult& s : none.schools) EXPECT_TRUE(s.games.empty()) << s.slug;
    EXPECT_EQ(none.schools[1].name, "hyper_modern");
    EXPECT_EQ(progress, (std::vector<std::tuple<int, int, std::string>>{{0, 0, "done"}}));
    EXPECT_TRUE(none.engine_name.empty());

    progress.clear();
    o.game_ids.reset();
    o.schools = std::vector<std::string>{"romantic"};
    const TestSuiteResult run = run_test_suite(dir.path().toStdString(), o);
    EXPECT_EQ(progress, (std::vector<std::tuple<int, int, std::string>>{
                            {0, 2, "Opera <game> & co"}, {1, 2, "Evergreen"}, {2, 2, "done"}}));
    EXPECT_EQ(run.engine_name, "Scripted 2");
    EXPECT_EQ(run.engine_id, dir.path().toStdString());
    ASSERT_EQ(run.schools.size(), 1u);
    ASSERT_EQ(run.schools[0].games.size(), 2u);
    EXPECT_EQ(run.schools[0].games[1].school_slug, "romantic");
    const QStringList received = dir.received();
    // One engine is started per game, and each is sent the Hash setting, so it appears twice;
    // Threads is never sent because the engine does not offer it.
    EXPECT_EQ(received.count("setoption name Hash value 32"), 2);  // one engine per game
    EXPECT_FALSE(received.join("\n").contains("Threads"));        // not advertised

    const ordered_json doc = result_to_dict(run);
    std::vector<std::string> keys;
    for (const auto& [k, v] : doc.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"engine_id", "engine_name", "time_per_move_ms", "threads", "hash_mb",
                                              "started_at", "finished_at", "combined_astr", "schools"}));
    // The run was limited by depth, so the per-move time is written as null rather than 0.
    EXPECT_TRUE(doc["time_per_move_ms"].is_null());
    EXPECT_EQ(doc["hash_mb"], 32);
    const auto keys_of = [](const ordered_json& object) {
        std::vector<std::string> k;
        for (const auto& item : object.items()) k.push_back(item.key());
        return k;
    };
    EXPECT_EQ(keys_of(doc["schools"][0]), (std::vector<std::string>{"slug", "name", "astr", "games"}));
    EXPECT_EQ(keys_of(doc["schools"][0]["games"][0]),
              (std::vector<std::string>{"game_id", "title", "year", "white_score", "black_score", "total_score",
                                        "n_plies", "plies"}));
    // A game without a year is written with a null year.
    EXPECT_EQ(doc["schools"][0]["games"][1]["year"], nullptr);
    EXPECT_EQ(doc["schools"][0]["games"][0]["n_plies"], 0);  // "bestmove 0000" stops at once
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}$"));
    // The start time is written to the second, with no fractional part and no zone suffix.
    EXPECT_TRUE(stamp.match(QString::fromStdString(run.started_at)).hasMatch()) << run.started_at;
}

TEST(TestSuite, PlyRecordsInTheResultDocument) {
    TestSuiteResult suite;
    suite.time_per_move_ms = 250;
    suite.schools = {SchoolResult{"s", "S", {game_with_scores({{"white", 30}})}}};
    suite.schools[0].games[0].plies[0].matched_key = "e4";
    const ordered_json doc = result_to_dict(suite);
    EXPECT_EQ(doc["time_per_move_ms"], 250);
    EXPECT_EQ(doc["schools"][0]["games"][0]["plies"][0].dump(),
              R"({"index":0,"side":"white","engine_move_san":"","engine_move_uci":"","matched_key":"e4","score":30.0,"elapsed_ms":0})");
}

TEST(TestSuite, TheRealEngineTakesTheMiniTest) {
    TestSuiteOptions o;
    o.depth = 3;
    o.data_path = kMini;
    // MAROVANT_ENGINE_BIN names the real engine binary; with it, every test ply of every game
    // should be played, so each game's ply count equals the number of test plies in the fixture.
    const TestSuiteResult r = run_test_suite(MAROVANT_ENGINE_BIN, o);
    EXPECT_EQ(r.engine_name, "Marovant v37");
    const ordered_json data = load_test_data(kMini);
    ASSERT_EQ(r.schools.size(), 3u);
    for (const SchoolResult& s : r.schools) {
        const ordered_json& games = data["schools"][s.slug]["games"];
        ASSERT_EQ(s.games.size(), games.size()) << s.slug;
        for (std::size_t i = 0; i < s.games.size(); ++i)
            EXPECT_EQ(s.games[i].n_plies(), static_cast<int>(games[i]["test_plies"].size())) << s.games[i].game_id;
    }
}
