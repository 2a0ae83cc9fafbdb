#pragma once
// Reads the text log a chess GUI writes when its engine analyses a game (a
// header naming the game, then per move the move played and the engine's search
// output for the position before it) and rates the game from it without running
// an engine. Each position's evaluation is the log's; a played move's
// evaluation is minus the evaluation of the position after it.
//
// The text is UTF-8. Every line is scanned by hand in linear time, so lines of
// any length are safe.
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess_gui/analysis/calculations.h"
#include "chess_gui/analysis/measurements.h"

namespace analysis {

struct ParsedHeader {
    std::string white;
    std::string black;
    std::string event;
    std::string site;
    std::string date = "?\?\?\?-?\?-?\?";  // "YYYY-MM-DD" with "??" parts
    std::string eco;
    std::string engine_id;
    int depth = 0;
};

struct ParsedPly {
    int ply_index = 0;  // the running number of the move line, from 1
    std::string side;   // "white" or "black"
    std::string played_move;
    std::string best_move;
    // Exactly one is set: the engine's evaluation of the position before the move,
    // from the mover's view.
    std::optional<double> root_eval_pawns;
    std::optional<long long> root_eval_mate;
};

struct ParsedGame {
    ParsedHeader header;
    std::vector<ParsedPly> plies;
};

struct DerivedEval {
    double best_eval_pawns = 0.0;
    std::optional<double> played_eval_pawns;
    bool derivable = false;
};

// ValueError "Empty log" for an empty text. Plies whose block lacks a best move
// or a readable evaluation are left out (their running numbers stay unused).
ParsedGame parse_arena_log(std::string_view text);

// One entry per ply. A played evaluation is minus the next ply's evaluation, and
// only when that ply is the opponent's reply (the other side, the next running
// number): after a dropped block, or at the end, nothing can be derived.
std::vector<DerivedEval> derive_played_evals(const std::vector<ParsedPly>& plies);

// The rated game of a log. Plies without a derivable played evaluation are
// "Play" plies, left out of every rating.
Measurement build_measurement_from_arena_log(std::string_view text, double engine_rating = DEFAULT_ENGINE_RATING,
                                             const std::string& result = "*");

// The rated game of a log file (UTF-8, undecodable bytes replaced).
// FileNotFoundError when it cannot be read; ValueError "Empty log", or
// "No analysed moves in {path}" when not one move block could be read, so a
// file that is not a log is never taken for an empty game.
Measurement read_arena_log_file(const QString& path, double engine_rating);

}  // namespace analysis
