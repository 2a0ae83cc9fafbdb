/*
 * Turns per-ply strengths into game figures. per_move_strength rates one move from its evaluation
 * loss, and the plain means average the strengths whose phase a set selects. The capped ratings
 * split the plies by phase, shrink each phase's share of plies at the ceiling to that phase's cap,
 * then pool the adjusted sums and counts. Strengths and phases are paired by position, up to the
 * shorter list. The last two functions map internal phase names and strengths to the labels the
 * lists show.
 */
#include "chess_gui/analysis/calculations.h"

#include <algorithm>

namespace analysis {

namespace {

bool selected_by(const PhaseSet& set, const std::string& phase) {
    return std::find(set.begin(), set.end(), phase) != set.end();
}

std::vector<double> strengths_of_phase(const std::vector<double>& strengths, const std::vector<std::string>& phases,
                                       std::string_view phase) {
    std::vector<double> out;
    const std::size_t n = std::min(strengths.size(), phases.size());
    for (std::size_t i = 0; i < n; ++i)
        if (phases[i] == phase) out.push_back(strengths[i]);
    return out;
}

double phase_cap_of(std::string_view phase) {
    for (const auto& [name, cap] : PHASE_CAPS)
        if (phase == name) return cap;
    // A phase without a row gets cap 1.0, under which capped_totals leaves its sum and count
    // unchanged.
    return 1.0;
}

// The adjusted sum and effective count of one phase: plies at the ceiling count
// at most as `cap` of the phase's plies.
struct CappedTotals {
    double sum = 0.0;
    double count = 0.0;
};

CappedTotals capped_totals(const std::vector<double>& s, double cap, double ceiling) {
    CappedTotals t;
    double at_ceiling = 0;
    for (double v : s) {
        t.sum += v;
        if (v >= ceiling) at_ceiling += 1;
    }
    const double n = static_cast<double>(s.size());
    t.count = n;
    // At least one ply reached the ceiling here, so n is above zero and the division below is
    // defined.
    if (at_ceiling == 0) return t;
    // Ten plies, five at the ceiling, cap 0.26: min(0.26, 0.5) x 10 = 2.6 plies count at the
    // ceiling, so five ceiling values become 2.6 of them and the count becomes 10 - 5 + 2.6 = 7.6.
    // A share at or below the cap keeps every ceiling ply.
    const double counted = std::min(cap, at_ceiling / n) * n;
    t.sum = t.sum - at_ceiling * ceiling + counted * ceiling;
    t.count = n - at_ceiling + counted;
    return t;
}

double pooled_capped_rating(const std::vector<double>& strengths, const std::vector<std::string>& phases,
                            const PhaseSet& pool, double ceiling) {
    CappedTotals total;
    for (std::string_view phase : pool) {
        const std::vector<double> s = strengths_of_phase(strengths, phases, phase);
        // A phase with no plies adds nothing to either the sum or the count.
        if (s.empty()) continue;
        const CappedTotals t = capped_totals(s, phase_cap_of(phase), ceiling);
        total.sum += t.sum;
        total.count += t.count;
    }
    // Pooling sums and counts weights each phase by its effective plies rather than averaging
    // phase means; 0.0 when no pooled phase has plies.
    return total.count > 0 ? total.sum / total.count : 0.0;
}

}  // namespace

double per_move_strength(double best_eval, double played_eval, double engine_rating) {
    const double loss = best_eval - played_eval;
    double raw = engine_rating * (1 - loss * LOSS_SLOPE);
    // With R 3800, a loss of 0.5 pawns gives raw 3800 x (1 - 1.667) ≈ -2535, softened here to
    // about -127, which is above the floor of -1900 and stays.
    if (raw < 0) raw *= SOFT_CAP_FACTOR;
    // A negative loss gives a raw value above R, which is clamped to R.
    return std::min(std::max(raw, FLOOR_FACTOR * engine_rating), engine_rating);
}

double per_game_strength(const std::vector<double>& strengths) {
    if (strengths.empty()) return 0.0;
    double sum = 0.0;
    for (double v : strengths) sum += v;
    return sum / static_cast<double>(strengths.size());
}

double per_phase_strength(const std::vector<double>& strengths, const std::vector<std::string>& phases,
                          const PhaseSet& selected) {
    std::vector<double> picked;
    const std::size_t n = std::min(strengths.size(), phases.size());
    for (std::size_t i = 0; i < n; ++i)
        if (selected_by(selected, phases[i])) picked.push_back(strengths[i]);
    // Plies whose phase no set selects, such as "Play", never count; with none picked the result
    // is 0.0.
    return per_game_strength(picked);
}

double ome_strength(const std::vector<double>& strengths, const std::vector<std::string>& phases) {
    return per_phase_strength(strengths, phases, PHASES_OME);
}

double me_strength(const std::vector<double>& strengths, const std::vector<std::string>& phases) {
    return per_phase_strength(strengths, phases, PHASES_ME);
}

double opening_knowledge(const std::vector<double>& strengths, const std::vector<std::string>& phases,
                         double ceiling) {
    return pooled_capped_rating(strengths, phases, {PHASE_OPENING}, ceiling);
}

double middle_calibrated(const std::vector<double>& strengths, const std::vector<std::string>& phases,
                         double ceiling) {
    return pooled_capped_rating(strengths, phases, {PHASE_MIDDLE}, ceiling);
}

double end_calibrated(const std::vector<double>& strengths, const std::vector<std::string>& phases, double ceiling) {
    return pooled_capped_rating(strengths, phases, {PHASE_END}, ceiling);
}

double analytical_skills(const std::vector<double>& strengths, const std::vector<std::string>& phases,
                         double ceiling) {
    return pooled_capped_rating(strengths, phases, PHASES_ME, ceiling);
}

double gsr_overall(const std::vector<double>& strengths, const std::vector<std::string>& phases, double ceiling) {
    return pooled_capped_rating(strengths, phases, PHASES_OME, ceiling);
}

std::string to_public_phase(std::string_view internal) {
    for (const auto& [from, to] : PHASE_INTERNAL_TO_PUBLIC)
        if (internal == from) return to;
    // Names without a row, including names that are already public, pass through unchanged.
    return std::string(internal);
}

std::string player_class_label(std::optional<double> strength) {
    if (!strength) return "";
    // The bounds rise, so the first bound above the strength decides: 1850 gets "Strong Club
    // Player", and 3000 or more gets TOP_PLAYER_CLASS.
    for (const auto& [below, label] : PLAYER_CLASS_LADDER)
        if (*strength < below) return label;
    return TOP_PLAYER_CLASS;
}

}  // namespace analysis
