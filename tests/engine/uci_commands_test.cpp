/*
 * Tests the UCI text handling: parse_go turning a go line into GoLimits, the number readers
 * read_number and option_number, and uci_setoption setting the global multi_pv. Each table
 * compares every field with its expectation and streams the input line as the failure message. The
 * setoption cases run in order against the one shared multi_pv, so an ignored line shows up as the
 * previous case's value staying in place.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "search.h"
#include "uci.h"

namespace {

struct GoCase {
    const char* line;
    GoLimits expected;
};

GoLimits limits(std::int32_t wtime, std::int32_t btime, std::int32_t winc, std::int32_t binc, std::int32_t movestogo,
                std::int32_t movetime, std::int32_t depth, std::int32_t nodes, bool infinite) {
    GoLimits l;
    l.wtime = wtime, l.btime = btime, l.winc = winc, l.binc = binc, l.movestogo = movestogo;
    l.movetime = movetime, l.depth = depth, l.nodes = nodes, l.infinite = infinite;
    return l;
}

// Words the parser does not know, such as searchmoves, ponder and mate, leave no trace. A keyword
// followed by a non-number leaves its field at 0, a value past the int range saturates to INT_MAX,
// and a negative value is kept.
const GoCase GO_CASES[] = {
    {"go", limits(0, 0, 0, 0, 0, 0, 0, 0, false)},
    {"go wtime 60000 btime 59000 winc 1000 binc 900 movestogo 40", limits(60000, 59000, 1000, 900, 40, 0, 0, 0, false)},
    {"go movetime 250", limits(0, 0, 0, 0, 0, 250, 0, 0, false)},
    {"go depth 5 searchmoves e2e4 d2d4 ponder mate 3", limits(0, 0, 0, 0, 0, 0, 5, 0, false)},
    {"godepth 1", limits(0, 0, 0, 0, 0, 0, 1, 0, false)},
    {"go infinite", limits(0, 0, 0, 0, 0, 0, 0, 0, true)},
    {"go nodes 20000 depth x", limits(0, 0, 0, 0, 0, 0, 0, 20000, false)},
    {"go   depth   7  ", limits(0, 0, 0, 0, 0, 0, 7, 0, false)},
    {"go wtime 99999999999 btime -5", limits(INT_MAX, -5, 0, 0, 0, 0, 0, 0, false)},
    // Keywords are prefixes of a token; the rest of the token is skipped.
    {"go depthcharge 3 infinitely", limits(0, 0, 0, 0, 0, 0, 0, 0, true)},
};

TEST(UciGoParsing, FillsTheLimitsFromKeywords) {
    for (const GoCase& c : GO_CASES) {
        const GoLimits got = parse_go(c.line);
        const GoLimits& e = c.expected;
        EXPECT_EQ(e.wtime, got.wtime) << c.line;
        EXPECT_EQ(e.btime, got.btime) << c.line;
        EXPECT_EQ(e.winc, got.winc) << c.line;
        EXPECT_EQ(e.binc, got.binc) << c.line;
        EXPECT_EQ(e.movestogo, got.movestogo) << c.line;
        EXPECT_EQ(e.movetime, got.movetime) << c.line;
        EXPECT_EQ(e.depth, got.depth) << c.line;
        EXPECT_EQ(e.nodes, got.nodes) << c.line;
        EXPECT_EQ(e.infinite, got.infinite) << c.line;
    }
}

TEST(UciNumbers, ReadDecimalsAfterWhiteSpaceAndSaturate) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{" 42", 42}, {"\t7x", 7}, {"abc", 0}, {"", 0}, {"-12", -12}, {"99999999999999", INT_MAX},
                 {"-99999999999999", INT_MIN}};
    // Leading blanks are skipped, reading stops at the first non-digit, text with no digits gives
    // 0, and overflow in either direction saturates.
    for (const auto& c : cases) EXPECT_EQ(c.value, read_number(c.text)) << c.text;
    // option_number clamps the number into the given range, so 0 with 1..2048 gives 1 and 99999
    // gives 2048.
    EXPECT_EQ(1, option_number(" 0", 1, 2048));
    EXPECT_EQ(2048, option_number(" 99999", 1, 2048));
    EXPECT_EQ(256, option_number(" 300", 1, 256));
    EXPECT_EQ(1, option_number(" -7", 1, 256));
}

TEST(UciSetoption, ClampsMultiPvAndIgnoresWhatItDoesNotKnow) {
    const struct {
        const char* line;
        int multi_pv;
    } cases[] = {
        {"setoption name MultiPV value 3", 3},     {"setoption name MultiPV value 300", 256},
        {"setoption name MultiPV value 0", 1},     {"setoption name MultiPV", 1},
        {"setoption MultiPV value 5", 1},          {"setoption name Threads value 4", 1},
        {"setoption name   MultiPV value 2", 2},   {"setoption name multipv value 9", 2},
    };
    for (const auto& c : cases) {
        uci_setoption(c.line);
        EXPECT_EQ(c.multi_pv, multi_pv) << c.line;
    }
}

}  // namespace
