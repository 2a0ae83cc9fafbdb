/*
 * Assigns each ply a phase from its 1-based index, whether it has a move text, and the capture
 * count so far. classify_game walks the list two entries at a time and adds both entries' captures
 * before classifying either. Both plies of a pair therefore see the same count. reconcile_pair
 * then merges White's and Black's phases into one.
 */
#include "chess_gui/analysis/phase_classifier.h"

#include <algorithm>
#include <array>

namespace analysis {

bool is_capture_san(const std::optional<std::string>& text) {
    return text && text->find('x') != std::string::npos;
}

// (index + 1) / 2 is the move pair number. Indices 23 and 24 are pair 12, still Theory, and index
// 25 starts pair 13. After that, sixteen or fewer captures give Brain and seventeen or more give
// Endgame.
std::string classify_ply(int index, const std::optional<std::string>& text, int pair_capture_count) {
    if (!text) return PHASE_PLAY;
    if ((index + 1) / 2 <= THEORY_MOVE_PAIR_LIMIT) return PHASE_THEORY;
    if (pair_capture_count <= ENDGAME_CAPTURE_THRESHOLD) return PHASE_BRAIN;
    return PHASE_ENDGAME;
}

std::vector<std::string> classify_game(const std::vector<std::optional<std::string>>& moves) {
    std::vector<std::string> phases;
    phases.reserve(moves.size());
    int captures = 0;
    for (std::size_t first = 0; first < moves.size(); first += 2) {
        const std::size_t end = std::min(first + 2, moves.size());
        for (std::size_t i = first; i < end; ++i) captures += is_capture_san(moves[i]) ? 1 : 0;
        for (std::size_t i = first; i < end; ++i)
            phases.push_back(classify_ply(static_cast<int>(i) + 1, moves[i], captures));
    }
    return phases;
}

std::string reconcile_pair(std::string_view white, std::string_view black) {
    struct Row {
        const char* white;
        const char* black;
        const char* pair;
    };
    static constexpr std::array<Row, 6> rows{{
        {PHASE_THEORY, PHASE_THEORY, PHASE_THEORY},
        {PHASE_BRAIN, PHASE_BRAIN, PHASE_BRAIN},
        {PHASE_BRAIN, PHASE_PLAY, PHASE_BRAIN},
        {PHASE_ENDGAME, PHASE_ENDGAME, PHASE_ENDGAME},
        {PHASE_ENDGAME, PHASE_PLAY, PHASE_PLAY},
        {PHASE_PLAY, PHASE_PLAY, PHASE_PLAY},
    }};
    for (const Row& row : rows)
        if (white == row.white && black == row.black) return row.pair;
    // A combination not in the table, such as Theory with Play or Brain with Endgame, keeps
    // White's phase.
    return std::string(white);
}

}  // namespace analysis
