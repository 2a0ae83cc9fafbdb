// Copying games with their plies into another analysis database.
#include <algorithm>
#include <set>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/database_sql.h"
#include "chesslib/game.h"

namespace analysis {

using db::Value;

namespace {

// read_rows selects these columns in this order and insert_game binds them in the same order, so
// PGN_COLUMN and the white/black indices 0 and 1 used below depend on their positions.
constexpr std::array<const char*, 41> COPY_GAMES_COLUMNS{
    "white",           "black",           "date",
    "event",           "site",            "eco",
    "opening",         "result",          "n_plies",
    "pgn_text",        "is_analyzed",     "engine_id",
    "engine_depth",    "engine_multipv",  "white_n_moves",
    "white_ome",       "white_opening",   "white_middle",
    "white_end",       "white_me",        "white_assessments",
    "black_n_moves",   "black_ome",       "black_opening",
    "black_middle",    "black_end",       "black_me",
    "black_assessments", "analyzed_at",   "source",
    "measurement_schema_version", "white_gsr_overall", "white_opening_knowledge",
    "white_analytical_skills", "black_gsr_overall", "black_opening_knowledge",
    "black_analytical_skills", "white_middle_calibrated", "white_end_calibrated",
    "black_middle_calibrated", "black_end_calibrated"};
constexpr std::array<const char*, 11> COPY_MOVES_COLUMNS{
    "ply",   "side",  "played_san", "best_san", "played_eval_pawns", "best_eval_pawns", "eval_loss_pawns",
    "phase", "assessment", "strength", "legal_moves_json"};
// This is the position of "pgn_text" in COPY_GAMES_COLUMNS and has to change if that list is
// reordered.
constexpr std::size_t PGN_COLUMN = 9;
constexpr std::size_t IDS_PER_READ = 500;  // well below SQLite's limit of bound parameters

template <std::size_t N>
std::string column_list(const std::array<const char*, N>& columns) {
    std::string out;
    for (const char* c : columns) {
        if (!out.empty()) out += ", ";
        out += c;
    }
    return out;
}

struct SourceRow {
    GameId id = 0;
    std::vector<Value> values;  // COPY_GAMES_COLUMNS in order
};

// Column 0 is the id, so the copied values start at column 1. Ids with no row are simply missing
// from the result, and rows come back in id order.
std::vector<SourceRow> read_rows(SQLite::Database& db, const std::vector<GameId>& ids) {
    SQLite::Statement st(db, "SELECT id, " + column_list(COPY_GAMES_COLUMNS) + " FROM games WHERE id IN (" +
                                 db::placeholders(ids.size()) + ") ORDER BY id");
    for (std::size_t i = 0; i < ids.size(); ++i) st.bind(static_cast<int>(i + 1), static_cast<int64_t>(ids[i]));
    std::vector<SourceRow> rows;
    while (st.executeStep()) {
        SourceRow row;
        row.id = st.getColumn(0).getInt64();
        for (std::size_t c = 0; c < COPY_GAMES_COLUMNS.size(); ++c)
            row.values.push_back(db::column_value(st.getColumn(static_cast<int>(c + 1))));
        rows.push_back(std::move(row));
    }
    return rows;
}

// If the backfill or the query throws, the result is an empty set, so no game counts as a
// duplicate and every game is copied.
std::set<std::string> existing_hashes(AnalysisDatabase& target) {
    try {
        // Games stored from an analysis have no hash until one is computed.
        target.backfill_dup_hashes();
        SQLite::Statement st(target.conn(), "SELECT dup_hash FROM games WHERE dup_hash IS NOT NULL AND dup_hash != ''");
        std::set<std::string> hashes;
        while (st.executeStep()) hashes.insert(st.getColumn(0).getString());
        return hashes;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

CopyGamesResult AnalysisDatabase::copy_games_to(const QString& target_path, const std::vector<GameId>& ids,
                                                bool skip_duplicates, const ProgressCallback& progress,
                                                MissingFile target_missing) {
    CopyGamesResult result;
    if (ids.empty()) return result;
    // Sorting and removing duplicates means each game is copied once and in id order; total counts
    // the distinct ids.
    std::vector<GameId> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const int total = static_cast<int>(sorted.size());

    AnalysisDatabase target(target_path, target_missing);
    std::set<std::string> hashes;
    // Hashes are read only when duplicates are to be skipped; otherwise the set stays empty and
    // the check below never matches.
    if (skip_duplicates) hashes = existing_hashes(target);
    SQLite::Database& out = target.conn();

    db::guarded([&] {
        SQLite::Statement insert_game(out, "INSERT INTO games (" + column_list(COPY_GAMES_COLUMNS) + ", dup_hash) VALUES (" +
                                               db::placeholders(COPY_GAMES_COLUMNS.size() + 1) + ")");
        SQLite::Statement read_moves(db(), "SELECT " + column_list(COPY_MOVES_COLUMNS) +
                                               " FROM moves WHERE game_id = ? ORDER BY ply, id");
        SQLite::Statement insert_move(out, "INSERT INTO moves (game_id, " + column_list(COPY_MOVES_COLUMNS) +
                                               ") VALUES (" + db::placeholders(COPY_MOVES_COLUMNS.size() + 1) + ")");
        const auto copy_row = [&](const SourceRow& row) {
            const auto* pgn = std::get_if<std::string>(&row.values[PGN_COLUMN]);
            if (!pgn) {
                result.errors.push_back("game " + std::to_string(row.id) + ": no PGN stored");
                return;
            }
            const std::optional<chess::Game> game = db::first_readable_game(*pgn);
            // A text that holds no game has no hash and is never a duplicate.
            const std::optional<std::string> hash = game ? std::optional(game_dup_hash(*game)) : std::nullopt;
            // Because each copied hash is added to the set after the copy, a second game with the
            // same hash in one batch is skipped as well.
            if (skip_duplicates && hash && hashes.count(*hash)) {
                ++result.skipped_duplicates;
                return;
            }
            try {
                db::guarded([&] {
                    // Each game gets its own transaction, and commit is reached only if every
                    // insert for that game succeeded.
                    db::WriteTransaction tx(out);
                    insert_game.tryReset();  // a failed step of the game before must not fail this one
                    db::bind_all(insert_game, row.values);
                    db::bind_value(insert_game, static_cast<int>(COPY_GAMES_COLUMNS.size() + 1),
                                   hash ? Value{*hash} : Value{});
                    insert_game.exec();
                    // The new row id links the copied moves to this game in the target.
                    const GameId new_id = out.getLastInsertRowid();
                    read_moves.tryReset();
                    read_moves.bind(1, static_cast<int64_t>(row.id));
                    while (read_moves.executeStep()) {
                        insert_move.tryReset();
                        insert_move.bind(1, static_cast<int64_t>(new_id));
                        for (std::size_t c = 0; c < COPY_MOVES_COLUMNS.size(); ++c)
                            db::bind_value(insert_move, static_cast<int>(c + 2),
                                           db::column_value(read_moves.getColumn(static_cast<int>(c))));
                        insert_move.exec();
                    }
                    for (std::size_t side : {std::size_t{0}, std::size_t{1}})
                        if (const auto* name = std::get_if<std::string>(&row.values[side]))
                            target.ensure_player(*name);
                    if (game) target.index_positions_for_game(new_id, *game);
                    tx.commit();
                });
                ++result.copied;
                if (hash) hashes.insert(*hash);
            } catch (const std::exception& e) {
                result.errors.push_back("game " + std::to_string(row.id) + ": " + e.what());
            }
        };
        int handled = 0;
        // Ids are read in chunks: 1200 ids are read as 500, 500 and 200.
        for (std::size_t first = 0; first < sorted.size(); first += IDS_PER_READ) {
            const std::vector<GameId> chunk(sorted.begin() + first,
                                            sorted.begin() + std::min(sorted.size(), first + IDS_PER_READ));
            for (const SourceRow& row : read_rows(db(), chunk)) {
                copy_row(row);
                // Outside the per-game handling: a cancel ends the copy after this game.
                if (progress_due(++handled) && !db::report_progress(progress, handled, total)) {
                    result.cancelled = true;
                    // This leaves the guarded lambda, so the remaining games are not copied and
                    // the final report below is skipped.
                    return;
                }
            }
        }
    });
    // The closing report is total of total; a false answer here still marks the copy as cancelled,
    // even though every game was handled.
    if (!result.cancelled) result.cancelled = !db::report_progress(progress, total, total);
    target.close();
    return result;
}

}  // namespace analysis
