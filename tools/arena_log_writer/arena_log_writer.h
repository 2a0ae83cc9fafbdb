#pragma once
// An engine's analysis of one game written as a text analysis log: a header
// naming the game, the engine and the depth, then per move the move, the
// engine's best move and its search lines for the position before the move.
#include <string>

#include "chess_gui/analysis/engine_adapter.h"
#include "chesslib/game.h"

namespace arena_log {

struct WriterSettings {
    std::string engine_path;
    int depth = 12;
    int lines_shown = 5;  // search lines per move: the deepest ones
    std::string eco;      // used when the game has no ECO tag
};

// The game's header line: "White - Black, Event Date (ECO)".
std::string trailer_line(const chess::Game& game, const std::string& eco);

// Analyses every position of the game's main line with one engine process and
// returns the log text. analysis::ValueError for a game from a set-up position
// or without an ECO code; the engine's errors as analysis::EngineError and the
// like.
std::string write_log(const chess::Game& game, const WriterSettings& settings);

}  // namespace arena_log
