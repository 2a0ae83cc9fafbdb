#pragma once
// Game phases by move number and captures: the first twelve move pairs are
// "Theory", later pairs "Brain" until more than sixteen captures have been made,
// then "Endgame". A ply without a move is "Play" (left out of every average).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace analysis {

inline constexpr int THEORY_MOVE_PAIR_LIMIT = 12;
inline constexpr int ENDGAME_CAPTURE_THRESHOLD = 16;

inline constexpr const char* PHASE_THEORY = "Theory";
inline constexpr const char* PHASE_BRAIN = "Brain";
inline constexpr const char* PHASE_ENDGAME = "Endgame";
inline constexpr const char* PHASE_PLAY = "Play";

// A move text that is given and contains "x".
bool is_capture_san(const std::optional<std::string>& text);
// The internal phase of the ply at 1-based `index` with its text (absent gives "Play")
// and the running capture count of its move pair.
std::string classify_ply(int index, const std::optional<std::string>& text, int pair_capture_count);
// One internal phase per entry. Entries pair up from the first (1 and 2, 3 and 4, ...),
// the first counting as White's whoever moved first; a pair's capture count is taken
// after both of its entries.
std::vector<std::string> classify_game(const std::vector<std::optional<std::string>>& moves);
// One phase for a move pair from White's and Black's.
std::string reconcile_pair(std::string_view white, std::string_view black);

}  // namespace analysis
