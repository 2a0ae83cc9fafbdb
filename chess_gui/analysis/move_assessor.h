#pragma once
// Move-quality buckets: the loss of a move (best minus played evaluation, in
// pawns) sorted into six named classes, and the per-bucket counts of a player.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace analysis {

struct AssessmentBucket {
    const char* name;
    std::optional<double> loss_below;  // exclusive upper bound; none for the last bucket
};

inline constexpr std::array<AssessmentBucket, 6> ASSESSMENT_BUCKETS{{
    {"Best", 0.2},
    {"Intriguing", 0.5},
    {"Shaky", 1.0},
    {"Fumble", 3.0},
    {"Bad", 6.0},
    {"Very Bad", std::nullopt},
}};
inline constexpr std::array<const char*, 6> BUCKET_NAMES{"Best", "Intriguing", "Shaky", "Fumble", "Bad", "Very Bad"};
// Former bucket names and what they are called now.
inline constexpr std::array<std::pair<const char*, const char*>, 1> LEGACY_BUCKET_ALIASES{{{"Surrender", "Very Bad"}}};

// A bucket-name-to-count mapping that keeps its keys in insertion order: the six
// buckets first (in BUCKET_NAMES order) wherever the counts are built here, then
// any other key in the order it was met.
class AssessmentCounts {
public:
    using Item = std::pair<std::string, int>;

    // Adds n to the key's count, appending the key when it is new.
    void add(std::string_view name, int n = 1);
    // The key's count, 0 when absent.
    int count(std::string_view name) const;
    bool contains(std::string_view name) const;
    const std::vector<Item>& items() const { return items_; }
    int total() const;

    friend bool operator==(const AssessmentCounts& a, const AssessmentCounts& b) { return a.items_ == b.items_; }
    friend bool operator!=(const AssessmentCounts& a, const AssessmentCounts& b) { return !(a == b); }

private:
    std::vector<Item> items_;
};

// The bucket of a loss: negative is "Best", a loss that is no number "Very Bad".
std::string assess_move(double loss);
// The current name of a bucket ("Surrender" becomes "Very Bad"); other names unchanged.
std::string normalise_bucket(std::string_view name);
// The six buckets (0 where absent), then the other keys; every key normalised first.
AssessmentCounts normalise_assessment_counts(const AssessmentCounts& counts);
AssessmentCounts empty_assessment_counts();

}  // namespace analysis
