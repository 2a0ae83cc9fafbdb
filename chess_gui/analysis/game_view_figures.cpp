/*
 * Turns a stored Measurement into display text for the game view. This covers a player's panel
 * (ratings, assessment buckets and phase rows), the move texts of one ply, the rows of alternative
 * moves, a summary row for each player, and the message for a failed table open. A rating stored
 * as 0 falls back to a plainer stored rating, and absent values print as MISSING_VALUE.
 */
#include "chess_gui/analysis/game_view_figures.h"

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/calculations.h"
#include "chess_gui/analysis/value_format.h"

namespace analysis {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A stored rating, or the plainer one when the first was never computed (0).
double or_fallback(double rating, double fallback) { return rating != 0.0 ? rating : fallback; }

// Any side string other than "black" selects White.
const PlayerMeasurement& side_of(const Measurement& m, std::string_view side) {
    return side == "black" ? m.black_measurement : m.white_measurement;
}

// eval_pawns counts only when the line has a centipawn or mate score.
std::optional<double> snapshot_eval(const LineSnapshot& s) {
    if (!s.eval_cp && !s.eval_mate) return std::nullopt;
    return s.eval_pawns;
}

}  // namespace

PlayerPanelFigures player_panel_figures(const Measurement& m, std::string_view side) {
    const PlayerMeasurement& pm = side_of(m, side);
    PlayerPanelFigures f;
    f.name = pm.name.empty() ? QStringLiteral("Unknown") : q(pm.name);
    // Each figure falls back separately: with gsr_overall 0 and rating_ome 1850 the panel shows
    // 1850, while an opening_knowledge of 1700 still shows 1700.
    const double gsr = or_fallback(pm.gsr_overall, pm.rating_ome);
    const double opening = or_fallback(pm.opening_knowledge, pm.rating_opening);
    const double analytical = or_fallback(pm.analytical_skills, pm.rating_me);
    f.gsr = whole_number(gsr);
    f.gsr_caption = q(player_class_label(gsr));
    f.opening_knowledge = whole_number(opening);
    f.analytical_skills = whole_number(analytical);

    const int total = pm.assessment_counts.total();
    for (const char* bucket : ASSESSMENT_ORDER) {
        const int count = pm.assessment_counts.count(bucket);
        // The divisor becomes 1 when no plies were assessed, so every share is 0 rather than a
        // division by zero; for example, 3 of 12 gives a ratio of 0.25.
        f.assessment_rows.push_back({bucket, QString::number(count),
                                     whole_percent(static_cast<double>(count) / (total == 0 ? 1 : total))});
    }

    std::vector<double> strengths;
    std::vector<std::string> phases;
    int opening_plies = 0, middle_plies = 0, end_plies = 0;
    for (const PlyMeasurement& p : m.plies) {
        // Plies of the other side and plies in phase "Play" are left out of both the calibrations
        // and the phase counts.
        if (p.side != side || p.phase == "Play") continue;
        strengths.push_back(p.strength);
        phases.push_back(p.phase);
        opening_plies += p.phase == PHASE_OPENING;
        middle_plies += p.phase == PHASE_MIDDLE;
        end_plies += p.phase == PHASE_END;
    }
    const double middle = middle_calibrated(strengths, phases);
    const double end = end_calibrated(strengths, phases);
    // The rows are matched to PHASE_ROWS by index, so the two must keep the same order. The
    // analytical row counts middle and end plies together, and the overall row counts the player's
    // stored moves.
    const std::vector<std::pair<int, double>> rows{{opening_plies, opening},
                                                   {middle_plies, middle},
                                                   {end_plies, end},
                                                   {middle_plies + end_plies, analytical},
                                                   {pm.n_moves, gsr}};
    for (std::size_t i = 0; i < rows.size(); ++i)
        f.phase_rows.push_back({PHASE_ROWS[i], QString::number(rows[i].first), whole_number(rows[i].second)});
    return f;
}

QString ply_move_text(int k, std::string_view side, const std::string& san) {
    // k values 1 and 2 give move 1, and k value 3 gives move 2.
    const int number = (k + 1) / 2;
    if (side == "black") return QStringLiteral("%1. ... %2").arg(number).arg(q(san));
    return QStringLiteral("%1. %2").arg(number).arg(q(san));
}

PlyMoveTexts ply_move_texts(const Measurement& m, int k, std::string_view side) {
    // k is 1-based; a k out of range, or a ply played by the other side, gives four missing
    // values.
    if (k < 1 || k > static_cast<int>(m.plies.size()) || m.plies[static_cast<std::size_t>(k - 1)].side != side)
        return {MISSING_VALUE, MISSING_VALUE, MISSING_VALUE, MISSING_VALUE};
    const PlyMeasurement& p = m.plies[static_cast<std::size_t>(k - 1)];
    return {signed_two_decimals(p.best_eval_pawns),
            p.best_san.empty() ? MISSING_VALUE : ply_move_text(k, side, p.best_san),
            signed_two_decimals(p.played_eval_pawns), ply_move_text(k, side, p.played_san)};
}

std::vector<AlternativeRow> alternative_rows(const PlyMeasurement* ply) {
    std::vector<AlternativeRow> rows;
    if (!ply) return rows;
    for (const LineSnapshot& s : ply->legal_moves) {
        AlternativeRow row;
        // The name falls back from SAN to UCI to "?", and only a row with a real move name can be
        // chosen.
        row.move = !s.san.empty() ? q(s.san) : !s.uci.empty() ? q(s.uci) : QStringLiteral("?");
        row.choosable = row.move != QLatin1String("?");
        const std::optional<double> eval = snapshot_eval(s);
        row.eval = signed_two_decimals(eval);
        // The loss is the best line's eval minus this line's: for example, best +1.20 and this
        // line +0.45 give +0.75.
        row.loss = eval ? signed_two_decimals(ply->best_eval_pawns - *eval) : MISSING_VALUE;
        rows.push_back(row);
    }
    return rows;
}

QStringList aggregate_texts(const PlayerStats& stats) {
    return {QString::number(stats.n_games), whole_number(or_fallback(stats.gsr_overall, stats.rating_ome)),
            stats.elo_external ? QString::number(*stats.elo_external) : MISSING_VALUE};
}

QString open_table_failure_text(const std::exception& error, GameId game_id) {
    // An error not derived from AnalysisError is labelled "Error", and the context line is cut to
    // TRACE_CUT characters.
    const auto* typed = dynamic_cast<const AnalysisError*>(&error);
    const QString context = QStringLiteral("%1 while opening the moves table of game #%2")
                                .arg(QLatin1String(typed ? typed->kind() : "Error"))
                                .arg(game_id);
    return QStringLiteral("Could not open the moves table:\n\n%1\n\n%2")
        .arg(QString::fromUtf8(error.what()), context.left(TRACE_CUT));
}

}  // namespace analysis
