#pragma once
// The analysis scale: engine scores in pawns, with mates mapped onto a fixed
// ladder far above any material score (a mate in 1 is 432 pawns, and every mate
// from 100 moves on is 36).
#include <optional>

namespace analysis {

inline constexpr int MATE_BASE = 436;
inline constexpr int MATE_STEP = 4;
inline constexpr int MATE_CAP = 100;

// A UCI "score mate N" in pawns; N = 0 (already mated) counts as -1.
double mate_to_pawns(long long mate);
// The mate when given, else centipawns / 100. ValueError when neither is given.
double eval_to_pawns(std::optional<long long> cp, std::optional<long long> mate);

}  // namespace analysis
