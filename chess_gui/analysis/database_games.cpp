// Single games and lists of games: storing and reloading a measurement, the
// filtered lists, header edits and the PGN text of one game.
#include <QString>
#include <QStringList>

#include <algorithm>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/database_sql.h"
#include "chess_gui/analysis/stored_opening.h"
#include "chess_gui/analysis/text_trim.h"

namespace analysis {

using db::Value;

namespace {

using ColumnValues = std::vector<std::pair<const char*, Value>>;

// One side's columns, named with the side's prefix ("white_" or "black_").
void add_player_columns(ColumnValues& out, const char* side, const PlayerMeasurement& p) {
    // Any side other than exactly "white" gets the black names. Each name is a string literal, so
    // the const char* kept in ColumnValues stays valid after this returns.
    const bool white = std::string(side) == "white";
    auto name = [&](const char* white_name, const char* black_name) { return white ? white_name : black_name; };
    out.emplace_back(name("white_n_moves", "black_n_moves"), db::int_value(p.n_moves));
    out.emplace_back(name("white_ome", "black_ome"), Value{p.rating_ome});
    out.emplace_back(name("white_opening", "black_opening"), Value{p.rating_opening});
    out.emplace_back(name("white_middle", "black_middle"), Value{p.rating_middle});
    out.emplace_back(name("white_end", "black_end"), Value{p.rating_end});
    out.emplace_back(name("white_me", "black_me"), Value{p.rating_me});
    // The whole counts map goes into one column through db::counts_column; player_from_row reads
    // it back with db::counts_from_column.
    out.emplace_back(name("white_assessments", "black_assessments"), Value{db::counts_column(p.assessment_counts)});
    out.emplace_back(name("white_gsr_overall", "black_gsr_overall"), Value{p.gsr_overall});
    out.emplace_back(name("white_opening_knowledge", "black_opening_knowledge"), Value{p.opening_knowledge});
    out.emplace_back(name("white_analytical_skills", "black_analytical_skills"), Value{p.analytical_skills});
    out.emplace_back(name("white_middle_calibrated", "black_middle_calibrated"),
                     db::real_or_null_if_zero(p.middle_calibrated));
    out.emplace_back(name("white_end_calibrated", "black_end_calibrated"), db::real_or_null_if_zero(p.end_calibrated));
}

// The columns an analysis fills, shared by a new row and an updated one.
ColumnValues analysis_columns(const Measurement& m) {
    // The order here only has to agree between joined_names and values_of, which walk the same
    // vector, so the nth name meets the nth bound value.
    ColumnValues out;
    out.emplace_back("n_plies", db::int_value(m.n_plies));
    // Both the insert and the update mark the game analysed. The PGN import writes 0 in this
    // column, and summary_from_row reads that as not analysed.
    out.emplace_back("is_analyzed", db::int_value(1));
    out.emplace_back("engine_id", Value{m.engine_id});
    out.emplace_back("engine_depth", db::int_value(m.engine_depth));
    out.emplace_back("engine_multipv", db::int_value(m.engine_multipv));
    add_player_columns(out, "white", m.white_measurement);
    add_player_columns(out, "black", m.black_measurement);
    out.emplace_back("analyzed_at", Value{m.analyzed_at});
    out.emplace_back("source", Value{m.source});
    out.emplace_back("measurement_schema_version", db::int_value(m.schema_version));
    return out;
}

// With suffix "" this gives the INSERT column list. With " = ?" it gives the UPDATE SET list:
// columns white and black become "white = ?, black = ?".
std::string joined_names(const ColumnValues& columns, const char* suffix) {
    std::string out;
    for (const auto& [column, value] : columns) {
        if (!out.empty()) out += ", ";
        out += column;
        out += suffix;
    }
    return out;
}

std::vector<Value> values_of(const ColumnValues& columns) {
    std::vector<Value> out;
    for (const auto& entry : columns) out.push_back(entry.second);
    return out;
}

// Marked noreturn so a lambda that must return a value can call it as an early exit.
[[noreturn]] void no_game(GameId id) { throw NotFoundError("No game with id=" + std::to_string(id)); }

// Update paths call this inside their write transaction before any change, so an unknown id throws
// NotFoundError with nothing written.
bool game_exists(SQLite::Database& db, GameId id) {
    SQLite::Statement st(db, "SELECT 1 FROM games WHERE id = ?");
    st.bind(1, static_cast<int64_t>(id));
    return st.executeStep();
}

// Reads the columns add_player_columns writes, with each name built from the prefix: "white" +
// "_ome" gives "white_ome". The name comes from the header, not from a column.
PlayerMeasurement player_from_row(SQLite::Statement& st, const char* side, std::string name) {
    const std::string s(side);
    auto col = [&](const char* field) { return st.getColumn((s + field).c_str()); };
    PlayerMeasurement p;
    p.name = std::move(name);
    p.rating_ome = db::real_or_zero(col("_ome"));
    p.rating_opening = db::real_or_zero(col("_opening"));
    p.rating_middle = db::real_or_zero(col("_middle"));
    p.rating_end = db::real_or_zero(col("_end"));
    p.rating_me = db::real_or_zero(col("_me"));
    // The stored counts are passed through normalise_assessment_counts before use.
    p.assessment_counts = normalise_assessment_counts(db::counts_from_column(db::text_or_empty(col("_assessments"))));
    p.n_moves = db::int_or_zero(col("_n_moves"));
    p.gsr_overall = db::real_or_zero(col("_gsr_overall"));
    p.opening_knowledge = db::real_or_zero(col("_opening_knowledge"));
    p.analytical_skills = db::real_or_zero(col("_analytical_skills"));
    p.middle_calibrated = db::real_or_zero(col("_middle_calibrated"));
    p.end_calibrated = db::real_or_zero(col("_end_calibrated"));
    return p;
}

// An empty result becomes "*", the PGN mark for an unknown result.
std::string result_or_star(const SQLite::Column& column) {
    std::string result = db::text_or_empty(column);
    return result.empty() ? "*" : result;
}

// The header columns, as every record that carries them reads them.
template <class Record>
void read_header(SQLite::Statement& st, Record& r) {
    // Used for GameSummary, Measurement and StoredGameHeader alike. The statement must have
    // selected all eight columns by these names, or getColumn throws.
    r.white = db::text_or_empty(st.getColumn("white"));
    r.black = db::text_or_empty(st.getColumn("black"));
    r.date = db::text_or_empty(st.getColumn("date"));
    r.event = db::text_or_empty(st.getColumn("event"));
    r.site = db::text_or_empty(st.getColumn("site"));
    r.eco = db::text_or_empty(st.getColumn("eco"));
    r.opening = db::text_or_empty(st.getColumn("opening"));
    r.result = result_or_star(st.getColumn("result"));
}

// Which engine analysed the game, how deeply, and when, as every record that
// carries them reads them.
template <class Record>
void read_engine_columns(SQLite::Statement& st, Record& r) {
    // Both SUMMARY_COLUMNS and the SELECT * in get_game include these five columns.
    r.n_plies = db::int_or_zero(st.getColumn("n_plies"));
    r.engine_id = db::text_or_empty(st.getColumn("engine_id"));
    r.engine_depth = db::int_or_zero(st.getColumn("engine_depth"));
    r.engine_multipv = db::int_or_zero(st.getColumn("engine_multipv"));
    r.analyzed_at = db::text_or_empty(st.getColumn("analyzed_at"));
}

// The ORDER BY clause: the whitelisted column itself (never the caller's text)
// and its direction, with the id as tie-break in the same direction.
std::string order_clause(std::string_view order_by) {
    // Surrounding and repeated spaces are collapsed first. So "  X   desc " becomes the words X
    // and desc, and for a column X in ALLOWED_ORDER_COLS it gives " ORDER BY X DESC, id DESC".
    const QStringList words =
        QString::fromUtf8(order_by.data(), static_cast<int>(order_by.size())).simplified().split(' ', Qt::SkipEmptyParts);
    const char* column = nullptr;
    const char* direction = "ASC";
    // Any other word count, an unlisted column, or a direction other than ASC or DESC (in any
    // letter case) clears column and falls back to id DESC.
    if (words.size() == 1 || words.size() == 2) {
        const std::string name = words[0].toStdString();
        for (const char* allowed : ALLOWED_ORDER_COLS)
            if (name == allowed) column = allowed;
        if (words.size() == 2) {
            const QString d = words[1].toUpper();
            if (d == QLatin1String("DESC")) direction = "DESC";
            else if (d != QLatin1String("ASC")) column = nullptr;
        }
    }
    if (!column) return " ORDER BY id DESC";
    // Sorting by id itself needs no tie-break.
    if (std::string(column) == "id") return std::string(" ORDER BY id ") + direction;
    // The id tie-break gives rows with equal keys a fixed order, so LIMIT/OFFSET pages in
    // list_games neither repeat nor skip such rows.
    return std::string(" ORDER BY ") + column + " " + direction + ", id " + direction;
}

}  // namespace

namespace db {

// This must name every column summary_from_row reads; list_games selects exactly this list.
const char* const SUMMARY_COLUMNS =
    "id, white, black, date, event, site, eco, opening, result, n_plies, engine_id, engine_depth, "
    "engine_multipv, white_ome, black_ome, analyzed_at, is_analyzed, white_gsr_overall, black_gsr_overall";

GameSummary summary_from_row(SQLite::Statement& st) {
    GameSummary g;
    g.game_id = st.getColumn("id").getInt64();
    read_header(st, g);
    read_engine_columns(st, g);
    g.white_ome = db::real_or_zero(st.getColumn("white_ome"));
    g.black_ome = db::real_or_zero(st.getColumn("black_ome"));
    const SQLite::Column analyzed = st.getColumn("is_analyzed");
    // Only a stored nonzero or a NULL counts as analysed; the PGN import stores 0.
    g.is_analyzed = analyzed.isNull() || analyzed.getInt() != 0;
    g.white_gsr_overall = db::real_or_zero(st.getColumn("white_gsr_overall"));
    g.black_gsr_overall = db::real_or_zero(st.getColumn("black_gsr_overall"));
    return g;
}

}  // namespace db

// --- Storing and reloading -------------------------------------------------------------------

GameId AnalysisDatabase::insert_measurement(const Measurement& m, const std::optional<std::string>& start_fen) {
    // If writing the PGN text throws, pgn stays default-constructed and is bound that way into
    // pgn_text.
    Value pgn;
    StoredOpening opening{m.eco, m.opening};
    try {
        const std::string text = measurement_to_pgn(m, start_fen);
        // The opening is derived from the text only when the measurement has no ECO. A measurement
        // that carries an ECO keeps its own ECO and opening name.
        if (opening.eco.empty())
            if (const std::optional<StoredOpening> named = stored_opening(text)) opening = *named;
        pgn = Value{text};
    } catch (const std::exception&) {
        // Stored without PGN: the plies still hold the game.
    }
    // The game row, its plies and both players are written in one transaction, so they commit
    // together or not at all.
    return db::guarded([&] {
        db::WriteTransaction tx(db());
        ColumnValues columns{{"white", Value{m.white}},  {"black", Value{m.black}},
                             {"date", Value{m.date}},    {"event", Value{m.event}},
                             {"site", Value{m.site}},    {"eco", Value{opening.eco}},
                             {"opening", Value{opening.opening}}, {"result", Value{m.result}},
                             {"pgn_text", pgn}};
        for (auto& c : analysis_columns(m)) columns.push_back(std::move(c));
        SQLite::Statement st(db(), "INSERT INTO games (" + joined_names(columns, "") + ") VALUES (" +
                                       db::placeholders(columns.size()) + ")");
        db::bind_all(st, values_of(columns));
        st.exec();
        // The id is read right after the games insert. The moves inserted by insert_plies, and any
        // row ensure_player adds, would change the last rowid on this connection.
        const GameId id = db().getLastInsertRowid();
        insert_plies(id, m);
        ensure_player(m.white);
        ensure_player(m.black);
        tx.commit();
        return id;
    });
}

// Opens no transaction of its own; the caller's transaction holds it. One prepared statement
// serves every ply, and reset after each exec lets it be bound again.
void AnalysisDatabase::insert_plies(GameId id, const Measurement& m) {
    SQLite::Statement st(db(),
                         "INSERT INTO moves (game_id, ply, side, played_san, best_san, played_eval_pawns, "
                         "best_eval_pawns, eval_loss_pawns, phase, assessment, strength, legal_moves_json) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const PlyMeasurement& p : m.plies) {
        db::bind_all(st, {db::int_value(id), db::int_value(p.ply), Value{p.side}, Value{p.played_san},
                          Value{p.best_san}, Value{p.played_eval_pawns}, Value{p.best_eval_pawns},
                          Value{p.eval_loss_pawns}, Value{p.phase}, Value{p.assessment}, Value{p.strength},
                          Value{db::snapshots_column(p.legal_moves)}});
        st.exec();
        st.reset();
    }
}

// Throws NotFoundError for an unknown id. Plies are ordered by ply, then by id, so equal ply
// numbers keep their insert order.
Measurement AnalysisDatabase::get_game(GameId id) {
    return db::guarded([&] {
        SQLite::Statement row(db(), "SELECT * FROM games WHERE id = ?");
        row.bind(1, static_cast<int64_t>(id));
        if (!row.executeStep()) no_game(id);
        Measurement m;
        read_header(row, m);
        read_engine_columns(row, m);
        // The player names come from m.white and m.black, so read_header must run before these two
        // lines.
        m.white_measurement = player_from_row(row, "white", m.white);
        m.black_measurement = player_from_row(row, "black", m.black);
        m.source = db::text_or_empty(row.getColumn("source"));
        m.schema_version = db::int_or_zero(row.getColumn("measurement_schema_version"));

        SQLite::Statement moves(db(),
                                "SELECT ply, side, played_san, best_san, played_eval_pawns, best_eval_pawns, "
                                "eval_loss_pawns, phase, assessment, strength, legal_moves_json "
                                "FROM moves WHERE game_id = ? ORDER BY ply, id");
        moves.bind(1, static_cast<int64_t>(id));
        while (moves.executeStep()) {
            PlyMeasurement p;
            p.ply = db::int_or_zero(moves.getColumn("ply"));
            p.side = db::text_or_empty(moves.getColumn("side"));
            p.played_san = db::text_or_empty(moves.getColumn("played_san"));
            p.best_san = db::text_or_empty(moves.getColumn("best_san"));
            p.played_eval_pawns = db::real_or_zero(moves.getColumn("played_eval_pawns"));
            p.best_eval_pawns = db::real_or_zero(moves.getColumn("best_eval_pawns"));
            p.eval_loss_pawns = db::real_or_zero(moves.getColumn("eval_loss_pawns"));
            p.phase = db::text_or_empty(moves.getColumn("phase"));
            // The stored assessment goes through normalise_bucket before use.
            p.assessment = normalise_bucket(db::text_or_empty(moves.getColumn("assessment")));
            p.strength = db::real_or_zero(moves.getColumn("strength"));
            p.legal_moves = db::snapshots_from_column(db::text_or_empty(moves.getColumn("legal_moves_json")));
            m.plies.push_back(std::move(p));
        }
        return m;
    });
}

// All stored plies of the game are replaced by m's plies; the header columns other than opening
// are left as they are.
void AnalysisDatabase::update_game_with_measurement(GameId id, const Measurement& m) {
    db::guarded([&] {
        db::WriteTransaction tx(db());
        if (!game_exists(db(), id)) no_game(id);
        const ColumnValues columns = analysis_columns(m);
        // The opening is written only when the stored one is NULL or empty, so a name that is
        // already set survives the re-analysis; eco is never touched here.
        SQLite::Statement st(db(), "UPDATE games SET " + joined_names(columns, " = ?") +
                                       ", opening = CASE WHEN opening IS NULL OR opening = '' THEN ? "
                                       "ELSE opening END WHERE id = ?");
        // The values follow the placeholder order in the SQL: the analysis columns, then the CASE
        // value, then the id.
        std::vector<Value> values = values_of(columns);
        values.push_back(Value{m.opening});
        values.push_back(db::int_value(id));
        db::bind_all(st, values);
        st.exec();
        SQLite::Statement drop(db(), "DELETE FROM moves WHERE game_id = ?");
        drop.bind(1, static_cast<int64_t>(id));
        drop.exec();
        insert_plies(id, m);
        tx.commit();
    });
}

// --- Lists ---------------------------------------------------------------------------------

std::vector<GameSummary> AnalysisDatabase::list_games(const GameFilters& filters, int limit, int offset,
                                                      std::string_view order_by) {
    // A limit of 0 returns every matching row, and offset is then ignored.
    return db::guarded([&] {
        db::Where where;
        db::add_game_filters(where, filters);
        const std::string order = order_clause(order_by);
        std::string sql = std::string("SELECT ") + db::SUMMARY_COLUMNS + " FROM games";
        std::vector<Value> params = where.params();
        if (limit == 0) {
            sql += where.sql() + order;
        } else {
            // The rows before a deep page are skipped over ids alone, which an
            // index on the sort key (and on id itself) holds without the wide
            // rows; only the page's own rows are then read in full.
            sql += " WHERE id IN (SELECT id FROM games" + where.sql() + order + " LIMIT ? OFFSET ?)" + order;
            // These are bound after the filter parameters, matching their placeholders: the WHERE
            // sits inside the subquery before LIMIT and OFFSET.
            params.push_back(db::int_value(limit));
            params.push_back(db::int_value(offset));
        }
        SQLite::Statement st(db(), sql);
        db::bind_all(st, params);
        std::vector<GameSummary> out;
        while (st.executeStep()) out.push_back(db::summary_from_row(st));
        return out;
    });
}

// Uses the same filter builder as list_games, so the count matches the full list.
int AnalysisDatabase::count_games(const GameFilters& filters) {
    return db::guarded([&] {
        db::Where where;
        db::add_game_filters(where, filters);
        SQLite::Statement st(db(), "SELECT COUNT(*) FROM games" + where.sql());
        db::bind_all(st, where.params());
        // COUNT(*) always yields one row, so the step result is not checked.
        st.executeStep();
        return st.getColumn(0).getInt();
    });
}

std::vector<GameId> AnalysisDatabase::matching_ids(const GameFilters& filters) {
    db::Where where;
    db::add_game_filters(where, filters);
    SQLite::Statement st(db(), "SELECT id FROM games" + where.sql());
    db::bind_all(st, where.params());
    std::vector<GameId> ids;
    while (st.executeStep()) ids.push_back(st.getColumn(0).getInt64());
    // The ids come back ascending, whatever order the query returned.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// An unknown id deletes nothing and throws nothing.
void AnalysisDatabase::delete_game(GameId id) {
    db::guarded([&] {
        db::WriteTransaction tx(db());
        // The index rows follow the game through their foreign keys.
        for (const char* sql : {"DELETE FROM moves WHERE game_id = ?", "DELETE FROM games WHERE id = ?"}) {
            SQLite::Statement st(db(), sql);
            st.bind(1, static_cast<int64_t>(id));
            st.exec();
        }
        tx.commit();
    });
}

// --- Header and PGN of one game ---------------------------------------------------------------

std::optional<std::string> AnalysisDatabase::pgn_text_of(GameId id) {
    // Returns nullopt both for an unknown id and for a game stored without PGN text; get_pgn wraps
    // it in db::guarded.
    SQLite::Statement st(db(), "SELECT pgn_text FROM games WHERE id = ?");
    st.bind(1, static_cast<int64_t>(id));
    if (!st.executeStep() || st.getColumn(0).isNull()) return std::nullopt;
    return st.getColumn(0).getString();
}

std::optional<std::string> AnalysisDatabase::get_pgn(GameId id) {
    return db::guarded([&] { return pgn_text_of(id); });
}

// An unknown id gives nullopt here, while get_game throws NotFoundError.
std::optional<StoredGameHeader> AnalysisDatabase::get_game_header(GameId id) {
    return db::guarded([&]() -> std::optional<StoredGameHeader> {
        SQLite::Statement st(db(), "SELECT white, black, date, event, site, eco, opening, result FROM games WHERE id = ?");
        st.bind(1, static_cast<int64_t>(id));
        if (!st.executeStep()) return std::nullopt;
        StoredGameHeader h;
        read_header(st, h);
        return h;
    });
}

// Returns whether a row changed, so an unknown id gives false rather than throwing.
bool AnalysisDatabase::set_pgn_text(GameId id, const std::string& text) {
    return db::guarded([&] {
        db::WriteTransaction tx(db());
        SQLite::Statement st(db(), "UPDATE games SET pgn_text = ? WHERE id = ?");
        st.bind(1, text);
        st.bind(2, static_cast<int64_t>(id));
        const bool changed = st.exec() > 0;
        tx.commit();
        return changed;
    });
}

// Every name is checked before any database work. With fields {"b", "a"} both unknown, the error
// reads "Unknown fields: a, b. Allowed: ..." and nothing is written.
void AnalysisDatabase::update_game_metadata(GameId id, const std::map<std::string, std::string>& fields) {
    std::vector<std::string> unknown;
    ColumnValues columns;
    for (const auto& [name, value] : fields) {
        // The stored column name is the METADATA_FIELDS entry, not the caller's string, so the SQL
        // holds only listed names, and the pointer outlives fields.
        const auto allowed = std::find_if(METADATA_FIELDS.begin(), METADATA_FIELDS.end(),
                                          [&](const char* field) { return name == field; });
        if (allowed == METADATA_FIELDS.end()) unknown.push_back(name);
        else columns.emplace_back(*allowed, Value{value});
    }
    if (!unknown.empty()) {
        std::string text = "Unknown fields: ";
        for (std::size_t i = 0; i < unknown.size(); ++i) text += (i ? ", " : "") + unknown[i];  // map order: sorted
        text += ". Allowed: ";
        for (std::size_t i = 0; i < METADATA_FIELDS.size(); ++i) text += std::string(i ? ", " : "") + METADATA_FIELDS[i];
        throw ValueError(text);
    }
    // An empty map returns here without checking that the id exists.
    if (columns.empty()) return;
    db::guarded([&] {
        db::WriteTransaction tx(db());
        if (!game_exists(db(), id)) no_game(id);
        SQLite::Statement st(db(), "UPDATE games SET " + joined_names(columns, " = ?") + " WHERE id = ?");
        std::vector<Value> values = values_of(columns);
        values.push_back(db::int_value(id));
        db::bind_all(st, values);
        st.exec();
        // Only a "white" or "black" key in the map adds a player.
        for (const char* side : {"white", "black"}) {
            const auto it = fields.find(side);
            if (it != fields.end()) ensure_player(it->second);
        }
        tx.commit();
    });
}

}  // namespace analysis
