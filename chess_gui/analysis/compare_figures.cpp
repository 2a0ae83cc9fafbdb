/*
 * Builds the plain texts of the mode comparison: one picker entry per game, one column of figures
 * per run, and either a status line or a difference line. Each side's figure is side_rating of the
 * run, so a stored calibrated rating is used and the plain OME rating otherwise.
 */
#include "chess_gui/analysis/compare_figures.h"

#include "chess_gui/analysis/value_format.h"

namespace analysis {

namespace {

QString text_of(const std::optional<std::string>& value) {
    // A missing field becomes an empty QString, leaving a gap in the entry.
    return value ? QString::fromStdString(*value) : QString();
}

}  // namespace

QString compare_entry_text(const ModeCompareKey& game) {
    return QStringLiteral("%1 vs %2  (%3, %4)")
        .arg(text_of(game.white), text_of(game.black), text_of(game.eco), text_of(game.date));
}

CompareColumnTexts compare_column(const std::optional<GameSummary>& run) {
    if (!run) return {MISSING_VALUE, MISSING_VALUE, MISSING_VALUE, MISSING_VALUE, MISSING_VALUE};
    return {two_decimals(side_rating(*run, true)), two_decimals(side_rating(*run, false)),
            QString::fromStdString(run->engine_id), QString::number(run->engine_depth),
            QString::fromStdString(run->analyzed_at)};
}

CompareTexts compare_texts(const ModeRuns& runs) {
    // Both columns are filled first, so a present run shows its figures even when the other is
    // missing.
    CompareTexts t{compare_column(runs.imperfect), compare_column(runs.perfect), QString(), QString()};
    // Imperfect is checked first, so with both runs missing the status names the Imperfect one.
    if (!runs.imperfect) {
        t.status = QStringLiteral("Missing Imperfect run for this game.");
    } else if (!runs.perfect) {
        t.status = QStringLiteral("Missing Perfect run for this game.");
    } else {
        // A positive difference means the Perfect run rated that side higher.
        const double white = side_rating(*runs.perfect, true) - side_rating(*runs.imperfect, true);
        const double black = side_rating(*runs.perfect, false) - side_rating(*runs.imperfect, false);
        t.difference = QStringLiteral("Perfect minus Imperfect:  White %1    Black %2")
                           .arg(signed_one_decimal(white), signed_one_decimal(black));
    }
    return t;
}

}  // namespace analysis
