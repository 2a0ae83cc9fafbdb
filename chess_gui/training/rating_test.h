#pragma once
// The user's pass through one school of the rating test: the current test
// position, the scoring of the user's move against the position's table, the
// continuation with the move played in history, and the same result records
// the engine runner fills. A pass can be saved as one line of JSON after every
// move and restored from it, so a school can be finished over several sittings.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "chess_gui/analysis/vedozezidido.h"
#include "chesslib/board.h"

namespace training {

inline constexpr double BEST_MOVE_SCORE = 30.0;

// The label of a rating: the first band whose bound it is below, else the top.
std::string band_for(double rating);
// What the user is told about a move's score.
std::string move_verdict(double score);

// The name shown for a school: its own, else the slug with the first letter of
// every run of letters capitalised ("hyper_modern" -> "Hyper_Modern").
std::string school_display_name(const std::string& slug, const nlohmann::ordered_json& school);

// What answering a test position gave.
struct AnswerOutcome {
    std::string san;
    double score = 0.0;
    std::string verdict;
    std::string best;  // the table's first best move, empty without one
    double best_score = BEST_MOVE_SCORE;
    std::string historical_san;  // empty when the data has none
    bool was_best = false;
    bool unlisted = false;
    bool game_finished = false;
    bool school_finished = false;
};

class SchoolSession {
public:
    // A session at the first test position of the school's first game. The
    // data is test data as load_test_data reads it; std::out_of_range for a
    // slug that is no school of it.
    SchoolSession(const nlohmann::ordered_json& data, const std::string& slug);

    const std::string& slug() const { return slug_; }
    const std::string& name() const { return name_; }
    const std::string& era() const { return era_; }
    const std::string& summary() const { return summary_; }

    int n_games() const { return static_cast<int>(games_.size()); }
    int game_index() const { return game_index_; }
    int ply_index() const { return ply_index_; }
    // The current game's data (an empty object once the school is finished).
    const nlohmann::ordered_json& game() const;
    int total_plies() const;
    int answered_plies() const;
    const chess::Board& board() const { return board_; }
    // The current test ply, or nothing when the game's plies are used up.
    const nlohmann::ordered_json* ply_spec() const;
    std::string side_to_move() const;  // "White" or "Black"
    bool finished() const { return finished_; }
    const analysis::SchoolResult& result() const { return result_; }
    const std::optional<analysis::GameResult>& current() const { return current_; }

    // Scores a legal move of the current board and moves on; nothing when there
    // is no test position left.
    std::optional<AnswerOutcome> answer(const chess::Move& move);
    // The school rating over the finished games (0.0 before the first).
    double rating() const { return result_.astr(); }

    // The saved state: one line of JSON.
    std::string to_state() const;
    // Restores a saved state; false, leaving the session as it is, for text
    // that is not a state of this school.
    bool load_state(const std::string& text);

private:
    void start_game(int index);
    // Files the current game and starts the next, or finishes the school.
    void close_game(AnswerOutcome* outcome);

    std::string slug_, name_, era_, summary_;
    std::vector<nlohmann::ordered_json> games_;
    analysis::SchoolResult result_;
    int game_index_ = 0;
    int ply_index_ = 0;
    chess::Board board_;
    std::optional<analysis::GameResult> current_;
    bool finished_ = false;
};

// A school as the picker lists it.
struct SchoolSummary {
    std::string slug, name, era, summary;
    int n_games = 0;
    int n_plies = 0;
};

// The test data from its default place (see load_test_data for the errors).
nlohmann::ordered_json load_schools();
// The schools of the data in file order, those without games left out (they
// cannot be taken).
std::vector<SchoolSummary> school_list(const nlohmann::ordered_json& data);

}  // namespace training
