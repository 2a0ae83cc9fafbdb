#pragma once
// Games analysed in both MultiPV modes: the same game stored once from a run
// with MultiPV 1 and once from a run with MultiPV 2 or more. Only reads.
#include <optional>
#include <string>
#include <vector>

#include "chess_gui/analysis/database.h"

namespace analysis {

// A game as its rows name it: White, Black, ECO code and date, compared
// exactly. An empty column (NULL) is kept apart from an empty text, so rows
// with a NULL code or date still find each other and nothing else.
struct ModeCompareKey {
    std::optional<std::string> white;
    std::optional<std::string> black;
    std::optional<std::string> eco;
    std::optional<std::string> date;
};

// The newest row of each mode (by analysis time); none where the mode has no row.
struct ModeRuns {
    std::optional<GameSummary> imperfect;  // MultiPV 1
    std::optional<GameSummary> perfect;    // MultiPV 2 or more
};

// The games with at least one row of each mode, newest date first.
// DatabaseError on failure.
std::vector<ModeCompareKey> games_in_both_modes(AnalysisDatabase& db);
ModeRuns newest_mode_runs(AnalysisDatabase& db, const ModeCompareKey& game);

}  // namespace analysis
