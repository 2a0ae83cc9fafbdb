// Players, their known Elo and merged names, one player's aggregate over many
// games, and the database's overall counts.
#include <algorithm>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "chess_gui/analysis/calculations.h"
#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/database_sql.h"
#include "chess_gui/analysis/json_text.h"

namespace analysis {

using db::Value;
using json = nlohmann::ordered_json;

namespace {

// Parses the column as JSON and keeps only the string entries of a top-level array, so `["A", 3,
// "B"]` gives A and B. Text that does not parse, or is not an array, gives an empty list rather
// than an error.
std::vector<std::string> aliases_from_column(const std::string& text) {
    std::vector<std::string> out;
    try {
        const json array = json::parse(text);
        if (!array.is_array()) return out;
        for (const json& name : array)
            if (name.is_string()) out.push_back(name.get<std::string>());
    } catch (const json::exception&) {
    }
    return out;
}

// A NULL column gives nullopt, so an unknown Elo stays distinct from an Elo of 0.
std::optional<int> optional_int(const SQLite::Column& column) {
    if (column.isNull()) return std::nullopt;
    return column.getInt();
}

// The player's games: the name on either side, narrowed by the filters. The
// player is bound where the terms need it, so the clause reads alone.
db::Where player_games(const std::string& name, const PlayerFilters& f) {
    // The player term goes first, so its two name parameters come before any filter's in params().
    db::Where where;
    where.add("(white = ? OR black = ?)", {name, name});
    if (!f.date_from.empty()) where.add("date >= ?", {f.date_from});
    if (!f.date_to.empty()) where.add(db::date_upper_bound_term("date"), {f.date_to});
    if (!f.eco_prefix.empty()) where.add("eco LIKE ?", {db::prefix_pattern(f.eco_prefix)});
    // Only the side facing the player is matched. When the player is White, Black's name must
    // contain the text, and the reverse. The pattern is lowercased, like the column.
    if (!f.opponent.empty()) {
        const std::string p = db::contains_pattern(f.opponent);
        where.add("((white = ? AND lower(black) LIKE ?) OR (black = ? AND lower(white) LIKE ?))", {name, p, name, p});
    }
    if (!f.event.empty()) where.add("lower(event) LIKE ?", {db::contains_pattern(f.event)});
    if (!f.site.empty()) where.add("lower(site) LIKE ?", {db::contains_pattern(f.site)});
    return where;
}

// The moves the player made with `side` ("white" or "black", also the column
// of that side's name) in the games `game_ids` selects: in a game against
// himself both halves count.
std::string own_moves_on_side(const std::string& side, const std::string& game_ids) {
    // `side` is spliced into the SQL text, so it must be exactly "white" or "black". The `?` is
    // the player's name, and the parameters of `game_ids` follow it.
    return "SELECT m.phase, m.assessment, m.strength FROM games g JOIN moves m ON m.game_id = g.id AND m.side = '" +
           side + "' WHERE g." + side + " = ? AND g.id IN (" + game_ids + ")";
}

// Moves counted and summed by phase and bucket as stored. Counted here rather
// than by GROUP BY, which would sort every move first; the rows come in index
// order, so a move mostly joins the group of the move before.
struct MoveGroup {
    // Phase and assessment as stored text. An empty assessment is kept as its own group.
    std::string phase;
    std::string assessment;
    // Number of moves in the group and their summed strength, divided later into a weighted
    // average.
    int count = 0;
    double strength_sum = 0.0;
};

// `last` points at the previous row's group, and a linear search runs only when a row differs from
// it. For rows (opening, good), (opening, good), (middle, bad), the second row reuses index 0, and
// the third searches, misses and is appended at index 1.
std::vector<MoveGroup> grouped_moves(SQLite::Statement&& st) {
    std::vector<MoveGroup> groups;
    std::size_t last = 0;
    while (st.executeStep()) {
        // These pointers are valid only until the next step. They are compared at once and copied
        // into strings when a group is created.
        const char* phase = st.getColumn(0).getText();
        const char* assessment = st.getColumn(1).getText();
        if (groups.empty() || groups[last].phase != phase || groups[last].assessment != assessment) {
            const auto it = std::find_if(groups.begin(), groups.end(), [&](const MoveGroup& g) {
                return g.phase == phase && g.assessment == assessment;
            });
            // On a miss `it` is end(), so `last` equals the size before the push, which is the new
            // group's index after it.
            last = static_cast<std::size_t>(it - groups.begin());
            if (it == groups.end()) groups.push_back({phase, assessment});
        }
        ++groups[last].count;
        groups[last].strength_sum += st.getColumn(2).getDouble();
    }
    return groups;
}

SQLite::Statement prepared(SQLite::Database& db, const std::string& sql, const std::vector<Value>& params) {
    SQLite::Statement st(db, sql);
    db::bind_all(st, params);
    return st;
}

// Parameters are positional, so the order of `a` and then `b` must match the order of the
// placeholders in the SQL.
std::vector<Value> joined(std::vector<Value> a, const std::vector<Value>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

DatabaseStats AnalysisDatabase::database_stats() {
    return db::guarded([&] {
        DatabaseStats s;
        SQLite::Statement counts(db(),
                                 "SELECT (SELECT COUNT(*) FROM games), (SELECT COUNT(*) FROM games WHERE is_analyzed = 1), "
                                 "(SELECT COUNT(*) FROM players)");
        // A SELECT of scalar subqueries always yields exactly one row, so the step's result is not
        // checked.
        counts.executeStep();
        s.n_games = counts.getColumn(0).getInt();
        s.n_analyzed = counts.getColumn(1).getInt();
        s.n_players = counts.getColumn(2).getInt();
        // A date counts once its year is known: old games often lack the day.
        SQLite::Statement dates(db(),
                                "SELECT MIN(date), MAX(date) FROM games WHERE date GLOB '[0-9][0-9][0-9][0-9]*'");
        // MIN and MAX over no matching rows give one row of NULLs, which become empty strings.
        dates.executeStep();
        s.date_min = db::text_or_empty(dates.getColumn(0));
        s.date_max = db::text_or_empty(dates.getColumn(1));
        return s;
    });
}

// True when the name has a non-blank character and, once trimmed of spaces and tabs, is not
// exactly "?". For " ? ", first and last are both 1, so the length is 1 and the compare matches,
// giving false. An empty or all-blank name also gives false.
bool names_a_player(const std::string& name) {
    const auto first = name.find_first_not_of(" \t");
    return first != std::string::npos && name.compare(first, name.find_last_not_of(" \t") + 1 - first, "?") != 0;
}

std::vector<PlayerSummary> AnalysisDatabase::list_players() {
    return db::guarded([&] {
        // The game count is a correlated subquery per player. Players are sorted by most games,
        // and ties are broken by name in ascending order.
        SQLite::Statement st(db(),
                             "SELECT p.canonical_name, p.aliases, p.elo_external, "
                             "(SELECT COUNT(*) FROM games g WHERE g.white = p.canonical_name OR g.black = p.canonical_name) "
                             "AS n_games FROM players p ORDER BY n_games DESC, p.canonical_name ASC");
        std::vector<PlayerSummary> out;
        while (st.executeStep()) {
            PlayerSummary p;
            p.canonical_name = st.getColumn("canonical_name").getString();
            // A NULL aliases column becomes empty text, which fails to parse and yields no
            // aliases.
            p.aliases = aliases_from_column(db::text_or_empty(st.getColumn("aliases")));
            p.elo_external = optional_int(st.getColumn("elo_external"));
            p.n_games = st.getColumn("n_games").getInt();
            out.push_back(std::move(p));
        }
        return out;
    });
}

void AnalysisDatabase::set_player_elo(const std::string& name, std::optional<int> elo) {
    db::guarded([&] {
        // ensure_player runs first so the UPDATE has a row to change. The transaction commits the
        // insert and the update together. A nullopt Elo writes NULL.
        db::WriteTransaction tx(db());
        ensure_player(name);
        SQLite::Statement st(db(), "UPDATE players SET elo_external = ? WHERE canonical_name = ?");
        db::bind_all(st, {elo ? db::int_value(*elo) : Value{}, Value{name}});
        st.exec();
        tx.commit();
    });
}

std::optional<int> AnalysisDatabase::get_player_elo(const std::string& name) {
    return db::guarded([&]() -> std::optional<int> {
        SQLite::Statement st(db(), "SELECT elo_external FROM players WHERE canonical_name = ?");
        st.bind(1, name);
        // A missing player and a NULL Elo both give nullopt.
        if (!st.executeStep()) return std::nullopt;
        return optional_int(st.getColumn(0));
    });
}

PlayerStats AnalysisDatabase::player_aggregation(const std::string& name, const PlayerFilters& filters) {
    return db::guarded([&] {
        PlayerStats s;
        s.canonical_name = name;
        const db::Where games = player_games(name, filters);
        // The subquery text carries the filter placeholders, so its parameters must be bound again
        // at every place it is embedded.
        const std::string game_ids = "SELECT id FROM games" + games.sql();
        // The player's moves in one pass, read from the index that holds the
        // columns needed so the moves' analysis texts stay on disk.
        const std::string own_moves = own_moves_on_side("white", game_ids) + " UNION ALL " +
                                      own_moves_on_side("black", game_ids);
        // Both halves of either query bind the player, then the filters.
        const std::vector<Value> per_side_params = joined(joined({name}, games.params()), joined({name}, games.params()));

        struct PhaseTotal {
            int count = 0;
            double sum = 0.0;
        };
        // Per phase name, counts and strength sums gathered from every assessment group of that
        // phase.
        std::map<std::string, PhaseTotal> phases;
        AssessmentCounts raw;
        for (const MoveGroup& group : grouped_moves(prepared(db(), own_moves, per_side_params))) {
            PhaseTotal& phase = phases[group.phase];
            phase.count += group.count;
            phase.sum += group.strength_sum;
            // Moves with no assessment still count toward the ratings, but not toward any bucket.
            if (!group.assessment.empty()) raw.add(normalise_bucket(group.assessment), group.count);
        }
        // Weighted by move count, not a mean of phase averages. Opening with 10 moves summing 8
        // and middle with 30 moves summing 15 give (8+15)/40 = 0.575. Phases with no moves are
        // skipped, and no moves at all gives 0.0.
        auto rating = [&](const PhaseSet& set) {
            PhaseTotal t;
            for (std::string_view phase : set) {
                const auto it = phases.find(std::string(phase));
                if (it == phases.end()) continue;
                t.count += it->second.count;
                t.sum += it->second.sum;
            }
            return t.count ? t.sum / t.count : 0.0;
        };
        s.rating_opening = rating({PHASE_OPENING});
        s.rating_middle = rating({PHASE_MIDDLE});
        s.rating_end = rating({PHASE_END});
        s.rating_ome = rating(PHASES_OME);
        s.rating_me = rating(PHASES_ME);
        // n_plies counts only moves in the PHASES_OME phases. Moves in any other phase do not
        // count.
        for (std::string_view phase : PHASES_OME) {
            const auto it = phases.find(std::string(phase));
            if (it != phases.end()) s.n_plies += it->second.count;
        }

        {
            // The total covers only the buckets in BUCKET_NAMES, so any other normalised bucket is
            // left out of both the counts and the shares.
            int total = 0;
            for (const char* bucket : BUCKET_NAMES) total += raw.count(bucket);
            // Reset so the output holds exactly BUCKET_NAMES, in that order.
            s.assessment_counts = AssessmentCounts();
            for (const char* bucket : BUCKET_NAMES) {
                s.assessment_counts.add(bucket, raw.count(bucket));
                // A fraction, not a percent: 3 of 12 moves gives 0.25. A divisor of 1 when there
                // are no moves gives zeros instead of NaN.
                s.assessment_pct.emplace_back(bucket, static_cast<double>(raw.count(bucket)) / (total ? total : 1));
            }
        }

        {
            // A game against oneself counts once, from White's side.
            SQLite::Statement st = prepared(
                db(),
                "SELECT COUNT(*), "
                "COALESCE(SUM((white = ? AND result = '1-0') OR (black = ? AND white != ? AND result = '0-1')), 0), "
                "COALESCE(SUM(result = '1/2-1/2'), 0), "
                "COALESCE(SUM((white = ? AND result = '0-1') OR (black = ? AND white != ? AND result = '1-0')), 0) "
                "FROM games" + games.sql(),
                joined({name, name, name, name, name, name}, games.params()));
            // An aggregate always returns one row, and COALESCE turns an empty SUM into 0. Results
            // other than the three listed strings count only toward n_games.
            st.executeStep();
            s.n_games = st.getColumn(0).getInt();
            s.wins = st.getColumn(1).getInt();
            s.draws = st.getColumn(2).getInt();
            s.losses = st.getColumn(3).getInt();
        }

        s.elo_external = get_player_elo(name);

        {
            // Per game the player's side's capped rating; empty and 0 are no value.
            const std::string side_values =
                "SELECT white_gsr_overall AS gsr, white_opening_knowledge AS ok, white_analytical_skills AS ask, "
                "white_middle_calibrated AS mc, white_end_calibrated AS ec FROM games WHERE white = ? AND id IN (" +
                game_ids +
                ") UNION ALL SELECT black_gsr_overall, black_opening_knowledge, black_analytical_skills, "
                "black_middle_calibrated, black_end_calibrated FROM games WHERE black = ? AND id IN (" +
                game_ids + ")";
            // NULLIF turns a stored 0 into NULL so AVG skips it: values 1800, 0 and 2000 average
            // to 1900. No values gives NULL, which real_or_zero reads as 0.0. A game against
            // oneself contributes both sides' values.
            SQLite::Statement st = prepared(
                db(),
                "SELECT AVG(NULLIF(gsr, 0)), AVG(NULLIF(ok, 0)), AVG(NULLIF(ask, 0)), AVG(NULLIF(mc, 0)), "
                "AVG(NULLIF(ec, 0)) FROM (" + side_values + ")",
                per_side_params);
            st.executeStep();
            s.gsr_overall = db::real_or_zero(st.getColumn(0));
            s.opening_knowledge = db::real_or_zero(st.getColumn(1));
            s.analytical_skills = db::real_or_zero(st.getColumn(2));
            s.middle_calibrated = db::real_or_zero(st.getColumn(3));
            s.end_calibrated = db::real_or_zero(st.getColumn(4));
        }
        return s;
    });
}

void AnalysisDatabase::merge_players(const std::string& canonical, const std::vector<std::string>& others) {
    db::guarded([&] {
        // One transaction covers the whole merge. Aliases are kept in a set, so duplicates
        // collapse and the stored list comes out sorted.
        db::WriteTransaction tx(db());
        auto player_row = [&](const std::string& name) -> std::optional<std::pair<std::vector<std::string>, std::optional<int>>> {
            SQLite::Statement st(db(), "SELECT aliases, elo_external FROM players WHERE canonical_name = ?");
            st.bind(1, name);
            if (!st.executeStep()) return std::nullopt;
            return std::pair{aliases_from_column(db::text_or_empty(st.getColumn(0))), optional_int(st.getColumn(1))};
        };
        std::set<std::string> aliases;
        std::optional<int> elo;
        // The canonical row may not exist yet. ensure_player creates it below.
        if (const auto row = player_row(canonical)) {
            aliases.insert(row->first.begin(), row->first.end());
            elo = row->second;
        }
        for (const std::string& other : others) {
            // Skipping the canonical name keeps its own games and row from being rewritten or
            // deleted.
            if (other == canonical) continue;
            // The other name becomes an alias even when it has no player row.
            aliases.insert(other);
            // The merged rows' own aliases and, when the canonical row has none,
            // their Elo go over too.
            if (const auto row = player_row(other)) {
                aliases.insert(row->first.begin(), row->first.end());
                // When the canonical row has no Elo, the first entry of `others` that has one
                // supplies it. Entries whose Elo is NULL leave it unset for later entries.
                if (!elo) elo = row->second;
            }
            // Both sides are renamed. A game between the canonical player and `other` thereby
            // becomes a game against oneself.
            for (const char* sql : {"UPDATE games SET white = ? WHERE white = ?", "UPDATE games SET black = ? WHERE black = ?"}) {
                SQLite::Statement st(db(), sql);
                db::bind_all(st, {Value{canonical}, Value{other}});
                st.exec();
            }
            // The row is deleted only after its aliases and Elo have been read.
            SQLite::Statement drop(db(), "DELETE FROM players WHERE canonical_name = ?");
            drop.bind(1, other);
            drop.exec();
        }
        // The canonical name can arrive through a merged row's alias list, and it must not be
        // listed as its own alias.
        aliases.erase(canonical);
        ensure_player(canonical);
        json list = json::array();
        for (const std::string& a : aliases) list.push_back(a);
        SQLite::Statement st(db(), "UPDATE players SET aliases = ?, elo_external = ? WHERE canonical_name = ?");
        db::bind_all(st, {Value{json_text::dump_column(list)}, elo ? db::int_value(*elo) : Value{}, Value{canonical}});
        st.exec();
        tx.commit();
    });
}

}  // namespace analysis
