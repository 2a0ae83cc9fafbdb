// The "eval" command as a host sees it, and the Style option behind it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uci_pipe.h"

namespace {

using Lines = std::vector<std::string>;

// Keeps the order of the output; rfind from position 0 matches only at the start of a line.
Lines lines_starting(const Lines& out, const std::string& prefix) {
    Lines found;
    for (const std::string& line : out)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// The first eval runs before any position command and traces the start position; the second traces
// the FEN, and both traces appear in one output.
TEST(EvalCommand, PrintsTheBreakdownOfTheCurrentPosition) {
    const Lines out = run_engine({"eval", "position fen 7k/8/8/8/8/8/8/R6K b - - 0 1", "eval"});
    const Lines start = {
        "=== Evaluation Trace ===",
        "Phase: 24/24",
        "Material+PST      MG:    +0  EG:    +0",
        "Pawns             MG:    +0  EG:    +0",
        "Mobility          MG:    +0  EG:    +0",
        "RooksW            MG:    +0  EG:    +0",
        "RooksB            MG:    +0  EG:    +0",
        "Threats           MG:    +0  EG:    +0",
        "BishopPair           +0",
        "KingSafety        W: 0  B: 0  net: +0",
        "---",
        "Total (side-to-move): +20 cp",
    };
    // The rook trace changes only the phase, material, mobility, RooksW, king safety and total
    // lines of the start trace; every other term stays at zero. Black is to move, so the total is
    // negative.
    Lines rook = start;
    rook[1] = "Phase: 2/24";
    rook[2] = "Material+PST      MG:  +458  EG:  +503";
    rook[4] = "Mobility          MG:   +58  EG:  +170";
    rook[5] = "RooksW            MG:   +47  EG:   +26";
    rook[9] = "KingSafety        W: 40  B: 42  net: +2";
    rook[11] = "Total (side-to-move): -10622 cp";
    Lines expected = start;
    expected.insert(expected.end(), rook.begin(), rook.end());
    EXPECT_EQ(out, expected);
}

// The second eval still shows the PeSTO sums because Style takes effect only once a position
// command rebuilds the position. The third eval shows the Linear sums, and the unknown value in
// the fourth falls back to PeSTO.
TEST(EvalCommand, StyleTakesEffectWithTheNextPositionCommand) {
    const Lines out = run_engine({
        "position startpos moves g1f3", "eval",
        "setoption name Style value Linear", "eval",  // the running sum is not recounted
        "position startpos moves g1f3", "eval",
        "setoption name Style value Something", "position startpos moves g1f3", "eval",  // anything else: PeSTO
    });
    EXPECT_EQ(lines_starting(out, "Material+PST"), (Lines{
                                                       "Material+PST      MG:   +36  EG:   +47",
                                                       "Material+PST      MG:   +36  EG:   +47",
                                                       "Material+PST      MG:   +28  EG:   +18",
                                                       "Material+PST      MG:   +36  EG:   +47",
                                                   }));
}

TEST(EvalCommand, EndgameTotals) {
    struct Case { const char* fen; const char* total; };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", "Total (side-to-move): +0 cp"},
        {"2b1k3/8/8/8/8/8/8/2B1K3 b - - 0 1", "Total (side-to-move): +1 cp"},
        {"4Q3/8/8/8/8/8/8/k6K w - - 0 1", "Total (side-to-move): +11046 cp"},
        {"k7/8/8/8/8/8/P7/2B1K3 w - - 0 1", "Total (side-to-move): +0 cp"},  // wrong rook pawn
        {"2k5/2P5/2K5/8/8/8/8/8 b - - 0 1", "Total (side-to-move): +0 cp"},  // KPK stalemate
        {"8/8/8/3p4/8/8/PP6/R7 w - - 0 1", nullptr},                          // no kings at all
    };
    // All positions run in one engine process, each followed by eval, so the i-th total line
    // belongs to the i-th case.
    Lines commands;
    for (const Case& c : cases) {
        commands.push_back(std::string("position fen ") + c.fen);
        commands.push_back("eval");
    }
    const Lines totals = lines_starting(run_engine(commands), "Total (side-to-move): ");
    // Checking the count first keeps the loop from pairing totals with the wrong cases.
    ASSERT_EQ(totals.size(), std::size(cases));
    for (size_t i = 0; i < totals.size(); ++i) {
        // The kingless position is only required to print some total.
        if (cases[i].total == nullptr) continue;  // only that it prints a total
        EXPECT_EQ(totals[i], cases[i].total) << cases[i].fen;
    }
}
}  // namespace
