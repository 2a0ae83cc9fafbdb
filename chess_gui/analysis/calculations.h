#pragma once
// Strength formulas: the Elo-like strength of one move from its evaluation loss,
// plain mean strengths per phase, the phase-capped ratings that keep a run of
// engine-perfect moves from dominating, and the ladder of player classes.
//
// Strengths and phases are parallel lists, matched by position; phases are the
// public names "Opening", "Middle", "End" (and "Play", which no set selects).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chess_gui/analysis/calibration.h"

namespace analysis {

inline constexpr double DEFAULT_ENGINE_RATING = calibration::DEFAULT_ENGINE_RATING;
inline constexpr double LOSS_SLOPE = calibration::LOSS_SLOPE;
inline constexpr double SOFT_CAP_FACTOR = calibration::SOFT_CAP_FACTOR;
inline constexpr double FLOOR_FACTOR = calibration::FLOOR_FACTOR;

inline constexpr const char* PHASE_OPENING = "Opening";
inline constexpr const char* PHASE_MIDDLE = "Middle";
inline constexpr const char* PHASE_END = "End";

using PhaseSet = std::vector<std::string_view>;
inline const PhaseSet PHASES_OME{PHASE_OPENING, PHASE_MIDDLE, PHASE_END};
inline const PhaseSet PHASES_ME{PHASE_MIDDLE, PHASE_END};

inline constexpr std::array<std::pair<const char*, double>, 3> PHASE_CAPS{{
    {PHASE_OPENING, calibration::OPENING_CAP},
    {PHASE_MIDDLE, calibration::MIDDLE_CAP},
    {PHASE_END, calibration::END_CAP},
}};
inline constexpr std::array<std::pair<const char*, const char*>, 4> PHASE_INTERNAL_TO_PUBLIC{{
    {"Theory", PHASE_OPENING},
    {"Brain", PHASE_MIDDLE},
    {"Endgame", PHASE_END},
    {"Play", "Play"},
}};

// A strength gets the label of the first row whose bound it is below, else the top class.
inline constexpr std::array<std::pair<double, const char*>, 11> PLAYER_CLASS_LADDER{{
    {1200, "Beginner"},
    {1400, "Novice"},
    {1600, "Club Player"},
    {1800, "Average Player"},
    {2000, "Strong Club Player"},
    {2200, "Expert"},
    {2300, "Candidate Master"},
    {2400, "FIDE Master"},
    {2500, "International Master"},
    {2700, "Grandmaster"},
    {3000, "Super Grandmaster"},
}};
inline constexpr const char* TOP_PLAYER_CLASS = "Superhuman";

// R x (1 - loss x LOSS_SLOPE), a negative value scaled by SOFT_CAP_FACTOR, then
// clamped to [FLOOR_FACTOR x R, R].
double per_move_strength(double best_eval, double played_eval, double engine_rating = DEFAULT_ENGINE_RATING);

// Plain means; 0.0 when nothing is selected.
double per_game_strength(const std::vector<double>& strengths);
double per_phase_strength(const std::vector<double>& strengths, const std::vector<std::string>& phases,
                          const PhaseSet& selected);
double ome_strength(const std::vector<double>& strengths, const std::vector<std::string>& phases);
double me_strength(const std::vector<double>& strengths, const std::vector<std::string>& phases);

// Capped ratings of one phase alone.
double opening_knowledge(const std::vector<double>& strengths, const std::vector<std::string>& phases,
                         double ceiling = DEFAULT_ENGINE_RATING);
double middle_calibrated(const std::vector<double>& strengths, const std::vector<std::string>& phases,
                         double ceiling = DEFAULT_ENGINE_RATING);
double end_calibrated(const std::vector<double>& strengths, const std::vector<std::string>& phases,
                      double ceiling = DEFAULT_ENGINE_RATING);
// Capped ratings of several phases, each phase capped by itself before pooling.
double analytical_skills(const std::vector<double>& strengths, const std::vector<std::string>& phases,
                         double ceiling = DEFAULT_ENGINE_RATING);
double gsr_overall(const std::vector<double>& strengths, const std::vector<std::string>& phases,
                   double ceiling = DEFAULT_ENGINE_RATING);

// The public name of an internal phase; other text unchanged.
std::string to_public_phase(std::string_view internal);
// The class label of a strength ("" for none).
std::string player_class_label(std::optional<double> strength);

}  // namespace analysis
