/*
 * Keeps per-bucket counts as a vector of name-count pairs searched linearly, sorts a loss into the
 * first bucket whose exclusive bound it falls under, and renames legacy bucket keys.
 * normalise_assessment_counts starts from empty_assessment_counts, so the six buckets lead in
 * BUCKET_NAMES order with 0 where absent. It then adds each given key after renaming it, so a
 * "Surrender" count adds onto "Very Bad".
 */
#include "chess_gui/analysis/move_assessor.h"

#include <algorithm>

namespace analysis {

void AssessmentCounts::add(std::string_view name, int n) {
    for (Item& item : items_) {
        if (item.first == name) {
            item.second += n;
            return;
        }
    }
    items_.emplace_back(std::string(name), n);
}

int AssessmentCounts::count(std::string_view name) const {
    for (const Item& item : items_)
        if (item.first == name) return item.second;
    return 0;
}

bool AssessmentCounts::contains(std::string_view name) const {
    return std::any_of(items_.begin(), items_.end(), [&](const Item& item) { return item.first == name; });
}

int AssessmentCounts::total() const {
    int sum = 0;
    for (const Item& item : items_) sum += item.second;
    return sum;
}

// For example, a loss of 0.7 is not below 0.2 or 0.5 but is below 1.0, giving "Shaky". Because the
// bounds are exclusive, a loss of exactly 0.2 is "Intriguing".
std::string assess_move(double loss) {
    if (loss < 0) return ASSESSMENT_BUCKETS.front().name;
    // A NaN loss fails every comparison and so falls through to the last bucket.
    for (const AssessmentBucket& bucket : ASSESSMENT_BUCKETS)
        if (bucket.loss_below && loss < *bucket.loss_below) return bucket.name;
    return ASSESSMENT_BUCKETS.back().name;
}

std::string normalise_bucket(std::string_view name) {
    for (const auto& [old_name, current] : LEGACY_BUCKET_ALIASES)
        if (name == old_name) return current;
    return std::string(name);
}

AssessmentCounts empty_assessment_counts() {
    AssessmentCounts counts;
    for (const char* name : BUCKET_NAMES) counts.add(name, 0);
    return counts;
}

AssessmentCounts normalise_assessment_counts(const AssessmentCounts& counts) {
    AssessmentCounts result = empty_assessment_counts();
    for (const auto& [name, n] : counts.items()) result.add(normalise_bucket(name), n);
    return result;
}

}  // namespace analysis
