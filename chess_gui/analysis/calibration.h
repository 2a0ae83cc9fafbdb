#pragma once
// Tuning constants of the strength formulas, kept apart from the formulas so a
// recalibration touches one file. Only calculations reads them.
namespace analysis::calibration {

inline constexpr double OPENING_CAP = 0.26;  // largest share of Opening plies counted at the ceiling
inline constexpr double MIDDLE_CAP = 0.26;
inline constexpr double END_CAP = 0.26;
inline constexpr double DEFAULT_ENGINE_RATING = 3800;  // the ceiling of every strength
inline constexpr double LOSS_SLOPE = 3.334;            // share of R lost per pawn of evaluation loss
inline constexpr double SOFT_CAP_FACTOR = 0.05;        // applied to a negative raw strength
inline constexpr double FLOOR_FACTOR = -0.5;           // the floor of a strength as a share of R

}  // namespace analysis::calibration
