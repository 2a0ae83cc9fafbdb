#pragma once
// The texts of the mode comparison, without widgets: the picker's entries,
// each run's column and the difference of the players' ratings.
#include <QString>

#include "chess_gui/analysis/database_compare.h"

namespace analysis {

// "{white} vs {black}  ({eco}, {date})".
QString compare_entry_text(const ModeCompareKey& game);

struct CompareColumnTexts {
    QString white;
    QString black;
    QString engine;
    QString depth;
    QString analyzed;
};
// A run's column; every value missing without a run.
CompareColumnTexts compare_column(const std::optional<GameSummary>& run);

struct CompareTexts {
    CompareColumnTexts imperfect;
    CompareColumnTexts perfect;
    QString difference;  // empty unless both runs are there
    QString status;      // names the missing run
};
CompareTexts compare_texts(const ModeRuns& runs);

}  // namespace analysis
