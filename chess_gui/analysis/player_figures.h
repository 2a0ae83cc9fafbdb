#pragma once
// The texts of the player view, without widgets: one column of ratings,
// buckets and results from a player's statistics, the filters the form gives,
// the list entries and the search.
#include <QString>

#include <vector>

#include "chess_gui/analysis/database.h"

namespace analysis {

struct PlayerColumnTexts {
    QString opening_knowledge;
    QString middle_game;
    QString end_game;
    QString analytical_skills;
    QString final_strength;
    QString playing_strength;
    std::vector<QString> buckets;  // BUCKET_NAMES order, "{count} / {share}%"
    QString results;               // "{wins} / {draws} / {losses}"
    QString games_plies;           // "{games} / {plies}"
    QString external_elo;
};

// What a column shows before any player is chosen.
PlayerColumnTexts initial_player_column();
// A column filled from statistics. The calibrated figures are shown where the
// database has them (not 0), else the plain ratings; 0 shows as missing.
PlayerColumnTexts player_column(const PlayerStats& stats);

// The form's filters: trimmed texts, and years above 0 as whole-year bounds.
PlayerFilters player_filters(const QString& opponent, const QString& event, const QString& eco, int year_from,
                             int year_to);

// "{name}  ({n} games)", then "  [ELO {elo}]" when the player has one.
QString player_list_entry(const PlayerSummary& player);
// True when the trimmed search text occurs in the name, ignoring case; an
// empty search matches every name.
bool player_matches_search(const QString& name, const QString& search);
// "{all} total games, {selected} match current filters".
QString player_summary_line(int all_games, int selected_games);

}  // namespace analysis
