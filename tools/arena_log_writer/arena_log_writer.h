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
// analysis::ValueError when the log reader would not read the game's names,
// event, date and code back from that line (a Date without its year, a " - "
// in a name, a comma in the event).
void check_trailer_reads_back(const chess::Game& game, const std::string& line);

// Analyses every position of the game's main line with one engine process and
// returns the log text. analysis::ValueError for a game from a set-up position,
// without an ECO code or with a header line that would not read back; the engine's errors as analysis::EngineError and the
// like.
std::string write_log(const chess::Game& game, const WriterSettings& settings);

}  // namespace arena_log
