/*
 * Formats a player's statistics and the view's form input into display texts. Each rating column
 * prefers its calibrated figure when non-zero and otherwise falls back to the plain rating; a zero
 * result shows MISSING_VALUE. The playing-strength label comes from player_class_label on the same
 * final figure. Each bucket text pairs the count with its share as a percentage.
 */
#include "chess_gui/analysis/player_figures.h"

#include "chess_gui/analysis/calculations.h"
#include "chess_gui/analysis/move_assessor.h"
#include "chess_gui/analysis/value_format.h"

namespace analysis {

namespace {

// Zero stands for "not computed", so a calibrated value of exactly 0.0 also falls back to the
// plain rating.
double preferred(double calibrated, double plain) { return calibrated != 0.0 ? calibrated : plain; }

QString rating(double value) { return value != 0.0 ? one_decimal(value) : MISSING_VALUE; }

// A bucket absent from the shares counts as 0 and shows as 0.0%.
double share_of(const BucketShares& shares, const char* bucket) {
    for (const auto& [name, share] : shares)
        if (name == bucket) return share;
    return 0.0;
}

}  // namespace

PlayerColumnTexts initial_player_column() {
    PlayerColumnTexts t;
    t.opening_knowledge = t.middle_game = t.end_game = t.analytical_skills = t.final_strength =
        t.playing_strength = t.external_elo = MISSING_VALUE;
    // One placeholder per BUCKET_NAMES entry, the same count that player_column appends.
    t.buckets.assign(BUCKET_NAMES.size(), QStringLiteral("0 / 0%"));
    t.results = QStringLiteral("0 / 0 / 0");
    t.games_plies = QStringLiteral("0 / 0");
    return t;
}

PlayerColumnTexts player_column(const PlayerStats& s) {
    PlayerColumnTexts t;
    t.opening_knowledge = rating(preferred(s.opening_knowledge, s.rating_opening));
    t.middle_game = rating(preferred(s.middle_calibrated, s.rating_middle));
    t.end_game = rating(preferred(s.end_calibrated, s.rating_end));
    t.analytical_skills = rating(preferred(s.analytical_skills, s.rating_me));
    const double final_strength = preferred(s.gsr_overall, s.rating_ome);
    t.final_strength = rating(final_strength);
    t.playing_strength =
        final_strength != 0.0 ? QString::fromStdString(player_class_label(final_strength)) : MISSING_VALUE;
    // The shares are fractions scaled by 100. For example, a count of 3 with a share of 0.125
    // shows "3 / 12.5%".
    for (const char* bucket : BUCKET_NAMES)
        t.buckets.push_back(QString::number(s.assessment_counts.count(bucket)) + QStringLiteral(" / ") +
                            one_decimal(share_of(s.assessment_pct, bucket) * 100.0) + QLatin1Char('%'));
    t.results = QStringLiteral("%1 / %2 / %3").arg(s.wins).arg(s.draws).arg(s.losses);
    t.games_plies = QStringLiteral("%1 / %2").arg(s.n_games).arg(s.n_plies);
    t.external_elo = s.elo_external ? QString::number(*s.elo_external) : MISSING_VALUE;
    return t;
}

PlayerFilters player_filters(const QString& opponent, const QString& event, const QString& eco, int year_from,
                             int year_to) {
    PlayerFilters f;
    f.opponent = opponent.trimmed().toStdString();
    f.event = event.trimmed().toStdString();
    f.eco_prefix = eco.trimmed().toStdString();
    // The year is zero-padded to four digits, so year 999 gives "0999-01-01". A year of 0 or below
    // leaves that bound unset.
    if (year_from > 0) f.date_from = QStringLiteral("%1-01-01").arg(year_from, 4, 10, QLatin1Char('0')).toStdString();
    if (year_to > 0) f.date_to = QStringLiteral("%1-12-31").arg(year_to, 4, 10, QLatin1Char('0')).toStdString();
    return f;
}

QString player_list_entry(const PlayerSummary& p) {
    QString entry = QString::fromStdString(p.canonical_name) + QStringLiteral("  (%1 games)").arg(p.n_games);
    if (p.elo_external) entry += QStringLiteral("  [ELO %1]").arg(*p.elo_external);
    return entry;
}

bool player_matches_search(const QString& name, const QString& search) {
    const QString needle = search.trimmed();
    return needle.isEmpty() || name.contains(needle, Qt::CaseInsensitive);
}

QString player_summary_line(int all_games, int selected_games) {
    return QStringLiteral("%1 total games, %2 match current filters").arg(all_games).arg(selected_games);
}

}  // namespace analysis
