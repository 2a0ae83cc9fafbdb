// Turns the limits of a "go" into the soft limit (tested between iterations)
// and the hard limit (tested inside the tree), in milliseconds.
#pragma once
#include <cstdint>
#include "search.h"

struct TimeLimits {
    std::int64_t soft_ms;
    std::int64_t hard_ms;
};

// `side` is the side to move (WHITE or BLACK), whose clock counts.
TimeLimits compute_time_limits(const GoLimits& limits, int side);
