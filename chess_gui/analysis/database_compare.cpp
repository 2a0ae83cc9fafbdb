/*
 * Finds games stored under both MultiPV modes and fetches the newest row of each mode.
 * games_in_both_modes groups analysed rows by the four-column key and keeps the groups that have
 * rows of both modes. newest_mode_runs then runs one query per mode for a chosen key. Both run
 * inside db::guarded, and the key columns are compared with IS, so a NULL column matches only
 * NULL.
 */
#include "chess_gui/analysis/database_compare.h"

#include "chess_gui/analysis/database_sql.h"

namespace analysis {

namespace {

std::optional<std::string> text_or_null(const SQLite::Column& column) {
    if (column.isNull()) return std::nullopt;
    return column.getString();
}

db::Value key_value(const std::optional<std::string>& value) {
    // An absent value binds NULL, which IS matches only against a NULL column, never against an
    // empty text.
    return value ? db::text_value(*value) : db::null_value();
}

// `mode_term` is one of the two fixed conditions below.
std::optional<GameSummary> newest_run(SQLite::Database& conn, const ModeCompareKey& game, const char* mode_term) {
    SQLite::Statement st(conn, std::string("SELECT ") + db::SUMMARY_COLUMNS +
                                   " FROM games WHERE white IS ? AND black IS ? AND eco IS ? AND date IS ? AND " +
                                   mode_term + " ORDER BY analyzed_at DESC, id DESC LIMIT 1");
    db::bind_all(st, {key_value(game.white), key_value(game.black), key_value(game.eco), key_value(game.date)});
    if (!st.executeStep()) return std::nullopt;
    return db::summary_from_row(st);
}

}  // namespace

std::vector<ModeCompareKey> games_in_both_modes(AnalysisDatabase& db) {
    return db::guarded([&] {
        SQLite::Statement st(db.conn(),
                             // Only analysed rows can pair: the rest is left out before grouping.
                             "SELECT white, black, eco, date FROM games WHERE engine_multipv >= 1 "
                             "GROUP BY white, black, eco, date "
                             "HAVING SUM(engine_multipv = 1) > 0 AND SUM(engine_multipv >= 2) > 0 "
                             "ORDER BY date DESC, white, black, eco");
        std::vector<ModeCompareKey> out;
        while (st.executeStep())
            out.push_back({text_or_null(st.getColumn(0)), text_or_null(st.getColumn(1)), text_or_null(st.getColumn(2)),
                           text_or_null(st.getColumn(3))});
        return out;
    });
}

ModeRuns newest_mode_runs(AnalysisDatabase& db, const ModeCompareKey& game) {
    return db::guarded([&] {
        return ModeRuns{newest_run(db.conn(), game, "engine_multipv = 1"),
                        newest_run(db.conn(), game, "engine_multipv >= 2")};
    });
}

}  // namespace analysis
