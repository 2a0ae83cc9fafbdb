#pragma once
// Makes the rating-test data file from a hand-written list of schools and
// games: each game is found in the historical games corpus, its test
// positions are taken from the game score, and an engine scores every legal
// move of each position.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "chesslib/game.h"

namespace ratingtest {

// Corpus games whose tags are read once and whose moves are read on demand.
class Corpus {
public:
    // Reads the tags of every game in the files; std::runtime_error for a file
    // that cannot be read.
    explicit Corpus(const std::vector<std::string>& pgn_files);

    // The one game whose tags contain every given text (case blind; "year" is
    // the Date's first four digits). std::runtime_error when no game matches,
    // or several with different moves (the same game in two files is one).
    chess::Game find(const nlohmann::ordered_json& lookup) const;

private:
    struct Entry {
        std::size_t file;
        std::uint64_t offset;
        chess::Headers headers;
    };
    std::vector<std::string> texts_;
    std::vector<Entry> entries_;
};

// The test positions of a source game: the board before the first test move
// and the historical moves of the test plies.
struct TestLine {
    std::string starting_fen;
    std::vector<std::string> sides;  // "white" / "black", one per test ply
    std::vector<std::string> historical_san;
    std::vector<std::string> numbered_moves;  // "12.f4+", "12... Kf5"
};

// Cuts the test plies out of the game: `first_test_move` is the numbered move
// that opens the test ("12.f4", "12... Kf5") and must be the game's move there.
// std::runtime_error when it is not, or the game is too short.
TestLine test_line(const chess::Game& game, const std::string& first_test_move, int test_plies);

// The test line of a game of the source: its corpus game found by its
// "lookup" tags and "year", cut at "first_test_move" for "test_plies" plies.
TestLine source_test_line(const Corpus& corpus, const nlohmann::ordered_json& source_game);

// The score of a move losing `loss` pawns against the best one: the game
// analysis's per-move strength on the test's 30-point scale, a whole number.
int score_for_loss(double loss);

// A position's engine lines (mover's view, pawns, mates as +-100) to the
// score table: keys in descending score as plain SAN, entries at the fallback
// left out except the historical move, which is always there and carries its
// move number.
struct ScoredMove {
    std::string san;
    double eval_pawns;
};
nlohmann::ordered_json score_table(const std::vector<ScoredMove>& lines, const std::string& historical_san,
                                   const std::string& historical_numbered);

struct MakeOptions {
    std::string engine_path;
    int depth = 14;
    int threads = 1;
    int hash_mb = 64;
    std::function<void(const std::string&)> progress;  // one line per game
};

// The data file's JSON made from the source (schools.json's shape) and corpus.
nlohmann::ordered_json make_test_data(const nlohmann::ordered_json& source, const Corpus& corpus,
                                      const MakeOptions& options);

}  // namespace ratingtest
