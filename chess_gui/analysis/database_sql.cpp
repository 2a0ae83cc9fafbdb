#include "chess_gui/analysis/database_sql.h"

#include <QFileInfo>
#include <QString>
#include <QUrl>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "chess_gui/analysis/json_text.h"

namespace analysis::db {

using json = nlohmann::ordered_json;

// --- Connection --------------------------------------------------------------------------

std::string lower_text(std::string_view text) {
    // Names are mostly ASCII: lower those bytes directly and leave the full
    // rule to Qt only when the text needs it.
    std::string out(text);
    bool ascii = true;
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (ascii) return out;
    return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toLower().toStdString();
}

namespace {

void sql_lower(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    const std::string lowered = lower_text(std::string_view(text ? text : "", static_cast<std::size_t>(size)));
    sqlite3_result_text(context, lowered.data(), static_cast<int>(lowered.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::string missing_file_text(const QString& path) {
    return "The database file " + path.toStdString() + " no longer exists.";
}

std::string read_only_text(const QString& path) { return "The database file " + path.toStdString() + " is read-only."; }

InspectionOpen inspection_open(const QString& path, bool file_writable, bool folder_writable) {
    // Read-write where it may: the last such connection removes the side files
    // it made.
    if (file_writable && folder_writable) return {path.toStdString(), SQLite::OPEN_READWRITE};
    // A read-only connection would leave its side files behind (read-only
    // themselves, in the way of a later writer), and in a read-only folder it
    // cannot make them and so cannot read a write-ahead file at all. An
    // immutable file is read without them.
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
    return {uri.toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_URI};
}

std::unique_ptr<SQLite::Database> connect(const QString& path, int flags) {
    auto db = std::make_unique<SQLite::Database>(path.toStdString(), flags, BUSY_TIMEOUT_MS);
    // Checked before the first statement: a read-only file would otherwise
    // fail later with SQLite's "attempt to write a readonly database", and in
    // a folder that cannot be written with "unable to open database file".
    if (sqlite3_db_readonly(db->getHandle(), "main") == 1 || !QFileInfo(QFileInfo(path).absolutePath()).isWritable())
        throw DatabaseError(read_only_text(path));
    db->exec("PRAGMA foreign_keys = ON");
    db->exec("PRAGMA journal_mode = WAL");
    // Safe under write-ahead logging (a power cut may lose the last commits,
    // never the file) and it keeps per-game commits cheap.
    db->exec("PRAGMA synchronous = NORMAL");
    // Per-game commits each touch a few hundred pages of the position index;
    // checkpoints that gather many commits write each page back once, not once
    // per handful of games.
    db->exec("PRAGMA wal_autocheckpoint = 8000");
    // SQLite's own lower() knows only A to Z; the filters need "Ö" -> "ö" too.
    db->createFunction("lower", 1, true, nullptr, &sql_lower);
    return db;
}

namespace {

constexpr std::pair<const char*, std::int64_t> BULK_WRITE_PRAGMAS[] = {
    {"mmap_size", 0x7fff0000},  // the largest map SQLite allows by default
    {"temp_store", 2},          // MEMORY
    // Pages, about 400 MB of log: a checkpoint then comes every few hundred
    // games, and writes a tenth fewer bytes per game than one every hundred.
    {"wal_autocheckpoint", 100000},
};

}  // namespace

BulkWriteSettings::BulkWriteSettings(SQLite::Database& db) : db_(db) {
    for (const auto& [name, value] : BULK_WRITE_PRAGMAS) {
        const std::string pragma = std::string("PRAGMA ") + name;
        try {
            const std::int64_t before = db_.execAndGet(pragma).getInt64();
            db_.exec(pragma + " = " + std::to_string(value));
            previous_.emplace_back(name, before);
        } catch (const SQLite::Exception&) {
            // A setting that cannot be changed leaves the work slower, not undone.
        }
    }
}

BulkWriteSettings::~BulkWriteSettings() {
    for (const auto& [name, value] : previous_) {
        try {
            db_.exec(std::string("PRAGMA ") + name + " = " + std::to_string(value));
        } catch (const SQLite::Exception&) {
            // One that cannot be put back leaves a connection as sound as before.
        }
    }
}

// --- Values ------------------------------------------------------------------------------

std::string placeholders(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += i ? ", ?" : "?";
    return out;
}

void bind_value(SQLite::Statement& st, int index, const Value& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        st.bind(index, static_cast<int64_t>(*i));
    } else if (const auto* d = std::get_if<double>(&value)) {
        st.bind(index, *d);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        st.bind(index, *s);
    } else {
        st.bind(index);
    }
}

void bind_all(SQLite::Statement& st, const std::vector<Value>& values, int first_index) {
    int index = first_index;
    for (const Value& v : values) bind_value(st, index++, v);
}

Value column_value(const SQLite::Column& column) {
    switch (column.getType()) {
    case SQLITE_INTEGER: return Value{static_cast<std::int64_t>(column.getInt64())};
    case SQLITE_FLOAT: return Value{column.getDouble()};
    case SQLITE_NULL: return Value{};
    default: return Value{column.getString()};
    }
}

std::string text_or_empty(const SQLite::Column& column) { return column.isNull() ? std::string() : column.getString(); }
double real_or_zero(const SQLite::Column& column) { return column.isNull() ? 0.0 : column.getDouble(); }
int int_or_zero(const SQLite::Column& column) { return column.isNull() ? 0 : column.getInt(); }

// --- WHERE clauses -----------------------------------------------------------------------

void Where::add(std::string term, std::vector<Value> params) {
    terms_.push_back(std::move(term));
    for (Value& p : params) params_.push_back(std::move(p));
}

std::string Where::conjunction() const {
    if (terms_.empty()) return "1";
    std::string out;
    for (const std::string& t : terms_) {
        if (!out.empty()) out += " AND ";
        out += t;
    }
    return out;
}

std::string Where::sql() const { return terms_.empty() ? std::string() : " WHERE " + conjunction(); }

std::string contains_pattern(std::string_view text) { return "%" + lower_text(text) + "%"; }
std::string prefix_pattern(std::string_view text) { return std::string(text) + "%"; }

std::string date_upper_bound_term(const char* column) {
    const std::string c(column);
    return "(substr(" + c + ", 1, 4) || replace(substr(" + c + ", 5), '?', '0')) <= ?";
}

namespace {

// Text that marks a PGN as annotated: a comment, a NAG or board markup.
constexpr const char* ANNOTATED =
    "(instr(pgn_text, '{') > 0 OR instr(pgn_text, '$') > 0 OR instr(pgn_text, '[%cal') > 0 OR "
    "instr(pgn_text, '[%csl') > 0)";

// A match on an indexed column is tested on the column's index, a few
// megabytes, instead of on every row of the table with its PGN texts.
std::string on_index(const std::string& test) {
    return std::string("id IN (SELECT id FROM games WHERE ") + test + ")";
}

void add_contains(Where& where, const char* column, const std::string& text, bool indexed = true) {
    if (text.empty()) return;
    const std::string test = std::string("lower(") + column + ") LIKE ?";
    where.add(indexed ? on_index(test) : test, {contains_pattern(text)});
}

}  // namespace

void add_game_filters(Where& where, const GameFilters& f) {
    if (!f.player.empty()) {
        const std::string p = contains_pattern(f.player);
        where.add("id IN (SELECT id FROM games WHERE lower(white) LIKE ? "
                  "UNION ALL SELECT id FROM games WHERE lower(black) LIKE ?)",
                  {p, p});
    }
    add_contains(where, "white", f.white);
    add_contains(where, "black", f.black);
    if (!f.eco.empty()) where.add(on_index("eco LIKE ?"), {prefix_pattern(f.eco)});
    add_contains(where, "event", f.event);
    add_contains(where, "site", f.site, false);
    if (f.min_plies) where.add("n_plies >= ?", {int_value(*f.min_plies)});
    if (f.max_plies) where.add("n_plies <= ?", {int_value(*f.max_plies)});
    if (f.has_annotations)
        where.add(std::string("pgn_text IS NOT NULL AND ") + (*f.has_annotations ? "" : "NOT ") + ANNOTATED);
    if (!f.date_from.empty()) where.add("date >= ?", {f.date_from});
    if (!f.date_to.empty()) where.add(date_upper_bound_term("date"), {f.date_to});
    if (!f.result.empty()) where.add("result = ?", {f.result});
    if (f.min_gsr) where.add("(white_ome >= ? OR black_ome >= ?)", {*f.min_gsr, *f.min_gsr});
    if (f.max_gsr) where.add("(white_ome <= ? OR black_ome <= ?)", {*f.max_gsr, *f.max_gsr});
    add_contains(where, "engine_id", f.engine_id);
    if (f.multipv_mode == "perfect") where.add("engine_multipv >= 2");
    if (f.multipv_mode == "imperfect") where.add("engine_multipv = 1");
    if (f.position_zobrist)
        where.add("id IN (SELECT game_id FROM positions WHERE zobrist = ?)",
                  {int_value(zobrist_signed(*f.position_zobrist))});
    if (f.pawn_structure_hash)
        where.add("id IN (SELECT game_id FROM position_structures WHERE struct_hash = ?)",
                  {int_value(*f.pawn_structure_hash)});
    if (f.analyzed) where.add(*f.analyzed ? "is_analyzed = 1" : "is_analyzed = 0");
}

// --- Errors ------------------------------------------------------------------------------

std::string error_kind(const std::exception& e) {
    if (const auto* a = dynamic_cast<const AnalysisError*>(&e)) return a->kind();
    if (dynamic_cast<const SQLite::Exception*>(&e)) return "DatabaseError";
    return "Error";
}

std::string cut_message(const std::string& text) {
    const QString q = QString::fromStdString(text);
    if (q.size() <= static_cast<int>(MAX_MESSAGE_LENGTH)) return text;
    return q.left(static_cast<int>(MAX_MESSAGE_LENGTH)).toStdString();
}

// --- Column JSON -------------------------------------------------------------------------

std::string counts_column(const AssessmentCounts& counts) {
    return json_text::dump_column(assessment_counts_to_json(counts));
}

AssessmentCounts counts_from_column(std::string_view text) {
    try {
        return assessment_counts_from_json(json::parse(text.begin(), text.end()));
    } catch (const std::exception&) {
        return {};
    }
}

std::string snapshots_column(const std::vector<LineSnapshot>& lines) {
    json array = json::array();
    for (const LineSnapshot& s : lines) array.push_back(line_snapshot_to_json(s));
    return json_text::dump_column(array);
}

std::vector<LineSnapshot> snapshots_from_column(std::string_view text) {
    try {
        const json array = json::parse(text.begin(), text.end());
        if (!array.is_array()) return {};
        std::vector<LineSnapshot> lines;
        for (const json& line : array) lines.push_back(line_snapshot_from_json(line));
        return lines;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace analysis::db
