// The search: the record of the running search, the limits a "go" carries,
// and the root driver that turns them into "info" and "bestmove" lines.
#pragma once
#include <cstdint>
#include "types.h"

struct Position;

// Limits of one "go", as the host sent them (times in milliseconds, 0 when
// not given).
struct GoLimits {
    std::int32_t wtime = 0;
    std::int32_t btime = 0;
    std::int32_t winc = 0;
    std::int32_t binc = 0;
    std::int32_t movestogo = 0;
    std::int32_t movetime = 0;
    std::int32_t depth = 0;
    std::int32_t nodes = 0;
    bool infinite = false;
};

constexpr std::int64_t NO_TIME_LIMIT = (std::int64_t(1) << 62) - 1;
constexpr int MAX_PLY = 128;

// The one process-wide record of the running search. "stop" and "quit" (from
// the dispatcher or the input poll) set `stop`; every search clears it.
struct SearchState {
    std::uint8_t stop = 0;
    std::uint64_t nodes = 0;
    std::int32_t sel_depth = 0;
    std::int32_t iteration = 0;
    std::uint64_t start_ms = 0;
    std::int64_t soft_ms = NO_TIME_LIMIT;
    std::int64_t hard_ms = NO_TIME_LIMIT;
    Move best_move = NO_MOVE;
    Move excluded_moves[256] = {};
    std::int32_t excluded_count = 0;
    std::int32_t prev_line_count = 0;
    std::uint8_t pv_reported = 0;
    std::int32_t pv_report_count = 0;
};

extern SearchState search_state;

// The MultiPV option, 1..256.
extern int multi_pv;

// Runs the search of `pos` under `limits`, printing "info" lines and the
// final "bestmove". `pos` is left as it was.
void search_root(Position& pos, const GoLimits& limits);
