/*
 * Converts engine scores to pawns: mates go onto a ladder that falls with their distance, and
 * centipawns are divided by 100.
 */
#include "chess_gui/analysis/mate_conversion.h"

#include "chess_gui/analysis/analysis_errors.h"

namespace analysis {

double mate_to_pawns(long long mate) {
    if (mate == 0) mate = -1;
    // Compared before negating, so the most negative distance cannot overflow.
    const long long distance = mate > 0 ? (mate < MATE_CAP ? mate : MATE_CAP)
                                        : (mate > -MATE_CAP ? -mate : MATE_CAP);
    // Example: mate 3 gives 436 − 12 = 424; mate −150 is capped at distance 100, giving −36; mate
    // 0 counts as −1, giving −432.
    const double magnitude = MATE_BASE - MATE_STEP * static_cast<double>(distance);
    return mate > 0 ? magnitude : -magnitude;
}

double eval_to_pawns(std::optional<long long> cp, std::optional<long long> mate) {
    if (mate) return mate_to_pawns(*mate);
    if (cp) return static_cast<double>(*cp) / 100.0;
    throw ValueError("eval_to_pawns needs a centipawn or a mate score");
}

}  // namespace analysis
