#pragma once
// The "Play Your Move" rating test: its data file (schools of historical games
// whose test positions carry a score table for the moves), the result records
// with their ratings, and a runner that takes an engine through the test.
//
// Ratings share one scale: a move scores -15 to +30, and a side, game, school
// or whole test rates (sum of scores / (moves x 30)) x 3800, so 3800 means
// every move was a best move.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace analysis {

class SyncUCIEngine;

inline constexpr double MISSING_MOVE_FALLBACK = -15.0;  // a move the table does not list
inline constexpr double TEST_BEST_SCORE = 30.0;
inline constexpr double TEST_FULL_RATING = 3800.0;

// A move key of the data as SAN: the move number ("12.", "12...", "12. ...",
// "…") is stripped and castling written with zeros becomes letters.
std::string normalise_move_key(std::string_view text);

// The shipped data file in the resource tree.
std::string default_test_data_path();

// Reads a data file and adds to every test ply `scores_normalised` (its table
// with normalised keys; on a clash the later score wins at the first key's
// place) and `historical_san` (the normalised historical move, when there is
// one). FileNotFoundError for a missing file, ValueError for one that is not
// JSON or lacks `schools`, `games`, `test_plies` or `scores`.
nlohmann::ordered_json load_test_data(const std::string& path = default_test_data_path());

struct PlyResult {
    int index = 0;  // the test ply's place in its game, from 0
    std::string side;  // "white" or "black"
    std::string engine_move_san;  // the UCI text when it could not be read
    std::string engine_move_uci;
    std::optional<std::string> matched_key;  // the SAN when the table lists it
    double score = 0.0;
    long long elapsed_ms = 0;
};

struct GameResult {
    std::string game_id;
    std::string school_slug;
    std::string title;
    std::optional<int> year;
    std::string starting_fen;
    std::vector<PlyResult> plies;

    int n_plies() const { return static_cast<int>(plies.size()); }
    int white_plies() const;
    int black_plies() const;
    double white_score() const;
    double black_score() const;
    double total_score() const;
};

struct SchoolResult {
    std::string slug;
    std::string name;
    std::vector<GameResult> games;

    double astr() const;  // mean total_score of the games, 0.0 without games
};

struct TestSuiteResult {
    std::string engine_id;  // the engine's path
    std::string engine_name;  // as the engine names itself
    std::optional<int> time_per_move_ms;
    int threads = 1;
    int hash_mb = 256;
    std::vector<SchoolResult> schools;
    std::string started_at;  // local time, "2026-01-05T10:20:30"
    std::string finished_at;

    double combined_astr() const;  // mean astr of the schools that have games
};

// The rating of a list of scores on the 3800 scale; 0.0 for none.
double rating_of_scores(const std::vector<double>& scores);

// A game of the data as a result record without plies (school slug empty).
GameResult game_result_for(const nlohmann::ordered_json& game);

// Takes a started engine through one game's test plies, searching each for
// `movetime_ms` or to `depth` (64 when neither is given). The game stops early
// when its data falls out of step with the board or the engine has no move.
GameResult run_engine_on_game(SyncUCIEngine& engine, const nlohmann::ordered_json& game,
                              std::optional<int> movetime_ms = std::nullopt, std::optional<int> depth = std::nullopt);

// Called with (games done, games in total, the next game's title or "done").
using TestProgress = std::function<void(int, int, const std::string&)>;

struct TestSuiteOptions {
    std::optional<int> movetime_ms;  // exactly one of these two
    std::optional<int> depth;
    int threads = 1;
    int hash_mb = 256;
    std::string data_path = default_test_data_path();
    std::optional<std::vector<std::string>> schools;  // slugs to run; all when unset
    std::optional<std::vector<std::string>> game_ids;  // games to run; all when unset
    TestProgress progress;
};

// The whole test with a fresh engine process per game. ValueError "Exactly one
// of movetime_ms or depth must be provided." before anything is read; engine
// failures pass to the caller.
TestSuiteResult run_test_suite(const std::string& engine_path, const TestSuiteOptions& options);

// The result as JSON, keys in their fixed order.
nlohmann::ordered_json result_to_dict(const TestSuiteResult& result);

// Local time to the second as "2026-01-05T10:20:30".
std::string local_timestamp();

}  // namespace analysis
