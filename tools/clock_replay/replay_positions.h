// The positions clock_replay asks the engine about: game positions from a PGN
// file, each with a short clock of the kind that ends a fast game.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "search.h"

struct ReplayPosition {
    std::string moves;  // from the start position, in UCI text
    int side = 0;       // 0 white, 1 black to move
    GoLimits limits;    // the clocks of the "go"
    std::int64_t hard_ms = 0;  // the engine's hard limit for these clocks
};

// One position from each game of `pgn_path` (in file order, at a random ply
// past the opening), until `count` are found; fewer when the file runs out.
// The side to move has between `min_hard_ms` and `max_hard_ms` as its hard
// limit, with 100 ms increments. Empty, with `error`, when the file cannot be read.
std::vector<ReplayPosition> replay_positions(const std::string& pgn_path, std::size_t count, unsigned seed,
                                             std::int64_t min_hard_ms, std::int64_t max_hard_ms,
                                             std::string& error);

// "go wtime ... btime ... winc ... binc ..." for the position's clocks.
std::string go_command(const ReplayPosition& position);
