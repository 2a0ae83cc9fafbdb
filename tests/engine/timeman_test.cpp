/*
 * Checks how compute_time_limits turns the clock fields of GoLimits and the side to move into soft
 * and hard limits in milliseconds. Clocked cases come from a table built through go(), so unset
 * fields keep their GoLimits defaults. Separate tests cover movetime, searches with no clock, and
 * a depth limit combined with a clock.
 */
#include <gtest/gtest.h>
#include "timeman.h"

namespace {

GoLimits go(std::int32_t wtime, std::int32_t btime, std::int32_t winc = 0, std::int32_t binc = 0,
            std::int32_t movestogo = 0) {
    GoLimits l;
    l.wtime = wtime;
    l.btime = btime;
    l.winc = winc;
    l.binc = binc;
    l.movestogo = movestogo;
    return l;
}

TEST(TimeLimits, ClockRules) {
    // On a real clock the hard limit is three times the soft one (wtime 1000 gives 15 and 45).
    // Movestogo 1 makes both 1960, and an empty, tiny or negative clock all give the same 5 and
    // 10.
    const struct { const char* what; GoLimits limits; int side; std::int64_t soft, hard; } cases[] = {
        {"no parameters", go(0, 0), WHITE, 5, 10},
        {"wtime 1000", go(1000, 0), WHITE, 15, 45},
        {"one minute each", go(60000, 60000), WHITE, 2396, 7188},
        {"10 s + 1 s", go(10000, 10000, 1000, 1000), WHITE, 1080, 3240},
        {"movestogo 1", go(5000, 5000, 0, 0, 1), WHITE, 1960, 1960},
        {"5 min + 2 s", go(300000, 0, 2000), WHITE, 13496, 40488},
        {"black uses its own clock", go(1, 1000), BLACK, 15, 45},
        {"tiny clocks", go(10, 10), WHITE, 5, 10},
        {"negative time counts as 100", go(-500, 0), WHITE, 5, 10},
    };
    for (const auto& c : cases) {
        const TimeLimits t = compute_time_limits(c.limits, c.side);
        EXPECT_EQ(t.soft_ms, c.soft) << c.what;
        EXPECT_EQ(t.hard_ms, c.hard) << c.what;
    }
}

TEST(TimeLimits, MovetimeLeavesTenMilliseconds) {
    GoLimits l;
    l.movetime = 1000;
    EXPECT_EQ(compute_time_limits(l, WHITE).soft_ms, 990);
    EXPECT_EQ(compute_time_limits(l, WHITE).hard_ms, 990);
    l.movetime = 5;
    // The ten milliseconds are subtracted with no lower bound, so movetime 5 gives -5.
    EXPECT_EQ(compute_time_limits(l, BLACK).hard_ms, -5) << "no second iteration starts";
}

TEST(TimeLimits, UnclockedSearchesHaveNoLimit) {
    GoLimits infinite;
    infinite.infinite = true;
    infinite.wtime = 1000;
    GoLimits depth;
    depth.depth = 8;
    GoLimits nodes;
    nodes.nodes = 5000;
    for (const GoLimits& l : {infinite, depth, nodes}) {
        EXPECT_EQ(compute_time_limits(l, WHITE).soft_ms, NO_TIME_LIMIT);
        EXPECT_EQ(compute_time_limits(l, WHITE).hard_ms, NO_TIME_LIMIT);
    }
}

TEST(TimeLimits, DepthWithClockKeepsTheClock) {
    GoLimits l = go(1000, 1000);
    l.depth = 10;
    // Depth 10 keeps the 45 ms of the plain wtime 1000 case; a depth limit lifts the time limits
    // only when there is no clock.
    EXPECT_EQ(compute_time_limits(l, WHITE).hard_ms, 45);
}

}  // namespace
