#include "timeman.h"
#include <algorithm>

TimeLimits compute_time_limits(const GoLimits& limits, int side) {
    if (limits.infinite) return {NO_TIME_LIMIT, NO_TIME_LIMIT};
    if (limits.movetime > 0) return {std::int64_t(limits.movetime) - 10, std::int64_t(limits.movetime) - 10};
    // A depth or node limit alone means no clock; given together with a clock,
    // the clock still holds, so a depth-limited level cannot lose on time.
    const bool clock_given = limits.wtime != 0 || limits.btime != 0 || limits.winc != 0 || limits.binc != 0 ||
                             limits.movestogo != 0;
    if ((limits.depth > 0 || limits.nodes > 0) && !clock_given) return {NO_TIME_LIMIT, NO_TIME_LIMIT};

    std::int64_t t = side == WHITE ? limits.wtime : limits.btime;
    const std::int64_t inc = side == WHITE ? limits.winc : limits.binc;
    if (t <= 0) t = 100;
    const std::int64_t r = std::max<std::int64_t>(t - 100, 10);
    std::int64_t mtg = limits.movestogo;
    if (mtg <= 0) mtg = r < 1000 ? 60 : r < 5000 ? 40 : r < 15000 ? 30 : 25;
    const std::int64_t base = r / mtg + (inc * 3) / 4;
    const std::int64_t cap = std::min(2 * r / 5, 3 * base);
    return {std::max<std::int64_t>(std::min(base, cap), 5), std::max<std::int64_t>(cap, 10)};
}
