#pragma once
// The texts the game view's panels show: a player's ratings and tables, the
// move in hand at a ply, and the alternatives the engine weighed there.
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/measurements.h"
#include "chess_gui/analysis/move_assessor.h"

namespace analysis {

// The order of the assessment rows.
inline constexpr const auto& ASSESSMENT_ORDER = BUCKET_NAMES;
inline constexpr std::array<const char*, 5> PHASE_ROWS{"Opening Knowledge", "Middle Game", "Endgame",
                                                       "Analytical Skills", "Final Strength (GSR)"};

struct PlayerPanelFigures {
    QString name;
    QString gsr, gsr_caption, opening_knowledge, analytical_skills;
    std::vector<QStringList> assessment_rows;  // bucket, count, "%"
    std::vector<QStringList> phase_rows;       // phase, plies, strength
};
// One side ("white" or "black") of an analysed game.
PlayerPanelFigures player_panel_figures(const Measurement& m, std::string_view side);

// "{N}. {SAN}" for White, "{N}. ... {SAN}" for Black, N = (k + 1) / 2.
QString ply_move_text(int k, std::string_view side, const std::string& san);

struct PlyMoveTexts {
    QString best_eval, best_move, played_eval, played_move;
};
// What a side's panel shows at ply k: the values when that side played it,
// dashes otherwise.
PlyMoveTexts ply_move_texts(const Measurement& m, int k, std::string_view side);

struct AlternativeRow {
    QString move, eval, loss;
    bool choosable = false;  // false for "?"
};
// The engine lines of an analysed ply in stored order; none without one.
std::vector<AlternativeRow> alternative_rows(const PlyMeasurement* ply);

// The three values of the aggregates strip: games, strength, external Elo.
QStringList aggregate_texts(const PlayerStats& stats);

// The box shown when the moves table of a game cannot be opened: the error,
// then where it happened (at most TRACE_CUT characters).
inline constexpr int TRACE_CUT = 600;
QString open_table_failure_text(const std::exception& error, GameId game_id);

}  // namespace analysis
