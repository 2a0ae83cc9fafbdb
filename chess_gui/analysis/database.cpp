// Opening an analysis database: its folder, the connection, the table script
// and the upgrade steps that bring files of older versions up to date.
#include "chess_gui/analysis/database.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <mutex>
#include <set>
#include <tuple>

#include <nlohmann/json.hpp>

#include "chess_gui/analysis/database_sql.h"
#include "chess_gui/analysis/stored_opening.h"
#include "chess_gui/eco.h"

namespace analysis {

namespace {

// Creates what is missing, so it runs on any file: the tables with the columns
// of their first version and the indexes of those columns.
constexpr const char* TABLE_SCRIPT = R"sql(
CREATE TABLE IF NOT EXISTS schema_meta (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS games (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  white TEXT NOT NULL,
  black TEXT NOT NULL,
  date TEXT,
  event TEXT,
  site TEXT,
  eco TEXT,
  opening TEXT,
  result TEXT,
  n_plies INTEGER NOT NULL,
  pgn_text TEXT,
  is_analyzed INTEGER NOT NULL DEFAULT 1,
  engine_id TEXT NOT NULL DEFAULT '',
  engine_depth INTEGER NOT NULL DEFAULT 0,
  engine_multipv INTEGER NOT NULL DEFAULT 0,
  white_n_moves INTEGER NOT NULL DEFAULT 0,
  white_ome REAL,
  white_opening REAL,
  white_middle REAL,
  white_end REAL,
  white_me REAL,
  black_n_moves INTEGER NOT NULL DEFAULT 0,
  black_ome REAL,
  black_opening REAL,
  black_middle REAL,
  black_end REAL,
  black_me REAL,
  white_assessments TEXT NOT NULL DEFAULT '{}',
  black_assessments TEXT NOT NULL DEFAULT '{}',
  analyzed_at TEXT NOT NULL DEFAULT '',
  source TEXT NOT NULL DEFAULT '',
  measurement_schema_version INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS moves (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  game_id INTEGER NOT NULL REFERENCES games(id) ON DELETE CASCADE,
  ply INTEGER NOT NULL,
  side TEXT NOT NULL,
  played_san TEXT NOT NULL,
  best_san TEXT NOT NULL,
  played_eval_pawns REAL,
  best_eval_pawns REAL,
  eval_loss_pawns REAL,
  phase TEXT NOT NULL,
  assessment TEXT NOT NULL,
  strength REAL NOT NULL,
  legal_moves_json TEXT NOT NULL DEFAULT '[]'
);
CREATE TABLE IF NOT EXISTS players (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  canonical_name TEXT NOT NULL UNIQUE,
  aliases TEXT NOT NULL DEFAULT '[]',
  elo_external INTEGER
);
CREATE INDEX IF NOT EXISTS idx_games_white ON games(white);
CREATE INDEX IF NOT EXISTS idx_games_black ON games(black);
CREATE INDEX IF NOT EXISTS idx_games_eco ON games(eco);
CREATE INDEX IF NOT EXISTS idx_games_date ON games(date);
CREATE INDEX IF NOT EXISTS idx_games_engine ON games(engine_id);
CREATE INDEX IF NOT EXISTS idx_moves_game ON moves(game_id);
CREATE INDEX IF NOT EXISTS idx_moves_assessment ON moves(assessment);
CREATE INDEX IF NOT EXISTS idx_moves_phase ON moves(phase);
CREATE INDEX IF NOT EXISTS idx_players_canonical ON players(canonical_name);
)sql";

// One upgrade step: with a table it adds `column` (declared as `sql`) unless the
// table has it; without one it runs `sql`, which is idempotent by itself.
struct UpgradeStep {
    const char* table;
    const char* column;
    const char* sql;
};

constexpr UpgradeStep UPGRADE_STEPS[] = {
    {"players", "elo_external", "INTEGER"},
    {"moves", "legal_moves_json", "TEXT NOT NULL DEFAULT '[]'"},
    {"games", "pgn_text", "TEXT"},
    {"games", "is_analyzed", "INTEGER NOT NULL DEFAULT 1"},
    {nullptr, nullptr, "CREATE INDEX IF NOT EXISTS idx_games_event ON games(event)"},
    {nullptr, nullptr, "CREATE INDEX IF NOT EXISTS idx_games_result ON games(result)"},
    {nullptr, nullptr,
     "CREATE TABLE IF NOT EXISTS positions (zobrist INTEGER NOT NULL, "
     "game_id INTEGER NOT NULL REFERENCES games(id) ON DELETE CASCADE, ply INTEGER NOT NULL, "
     "PRIMARY KEY (game_id, ply))"},
    {nullptr, nullptr, "CREATE INDEX IF NOT EXISTS idx_positions_zobrist ON positions(zobrist)"},
    {nullptr, nullptr,
     "CREATE TABLE IF NOT EXISTS position_structures (struct_hash INTEGER NOT NULL, "
     "game_id INTEGER NOT NULL REFERENCES games(id) ON DELETE CASCADE, ply INTEGER NOT NULL, "
     "PRIMARY KEY (game_id, ply))"},
    {nullptr, nullptr, "CREATE INDEX IF NOT EXISTS idx_structures_hash ON position_structures(struct_hash)"},
    {"games", "dup_hash", "TEXT"},
    {nullptr, nullptr, "CREATE INDEX IF NOT EXISTS idx_games_dup_hash ON games(dup_hash)"},
    {"games", "white_gsr_overall", "REAL"},
    {"games", "white_opening_knowledge", "REAL"},
    {"games", "white_analytical_skills", "REAL"},
    {"games", "black_gsr_overall", "REAL"},
    {"games", "black_opening_knowledge", "REAL"},
    {"games", "black_analytical_skills", "REAL"},
    {"games", "white_middle_calibrated", "REAL"},
    {"games", "white_end_calibrated", "REAL"},
    {"games", "black_middle_calibrated", "REAL"},
    {"games", "black_end_calibrated", "REAL"},
    // A capped rating of 0 is no rating.
    {nullptr, nullptr, "UPDATE games SET white_middle_calibrated = NULL WHERE white_middle_calibrated = 0"},
    {nullptr, nullptr, "UPDATE games SET white_end_calibrated = NULL WHERE white_end_calibrated = 0"},
    {nullptr, nullptr, "UPDATE games SET black_middle_calibrated = NULL WHERE black_middle_calibrated = 0"},
    {nullptr, nullptr, "UPDATE games SET black_end_calibrated = NULL WHERE black_end_calibrated = 0"},
    // "Surrender" is the former name of "Very Bad".
    {nullptr, nullptr, "UPDATE moves SET assessment = 'Very Bad' WHERE assessment = 'Surrender'"},
    // The list's sort keys that had no index, so a page of any sort is read
    // from an index rather than by sorting the whole table.
    {nullptr, nullptr, "CREATE INDEX IF NOT EXISTS idx_games_is_analyzed ON games(is_analyzed)"},
    {nullptr, nullptr, "CREATE INDEX IF NOT EXISTS idx_games_n_plies ON games(n_plies)"},
    {nullptr, nullptr, "CREATE INDEX IF NOT EXISTS idx_games_white_gsr ON games(white_gsr_overall)"},
    {nullptr, nullptr, "CREATE INDEX IF NOT EXISTS idx_games_black_gsr ON games(black_gsr_overall)"},
    {nullptr, nullptr, "CREATE INDEX IF NOT EXISTS idx_games_engine_multipv ON games(engine_multipv)"},
    {nullptr, nullptr, "CREATE INDEX IF NOT EXISTS idx_games_white_ome ON games(white_ome)"},
    {nullptr, nullptr, "CREATE INDEX IF NOT EXISTS idx_games_black_ome ON games(black_ome)"},
    // The ids alone in their order: skipping to a deep page in id order walks
    // this narrow index instead of the table's wide rows.
    {nullptr, nullptr, "CREATE INDEX IF NOT EXISTS idx_games_id ON games(id)"},
    // A player's statistics read one side's moves of each game by phase and
    // bucket: from this index alone, not from the rows with their long
    // analysis texts.
    {nullptr, nullptr,
     "CREATE INDEX IF NOT EXISTS idx_moves_game_side ON moves(game_id, side, phase, assessment, strength)"},
};

bool has_column(SQLite::Database& db, const char* table, const char* column) {
    // Table names come from UPGRADE_STEPS only.
    SQLite::Statement st(db, std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name = ?");
    st.bind(1, column);
    return st.executeStep();
}

// Counts written under the former bucket name: read, renamed and merged (so
// "Surrender" and "Very Bad" add up instead of leaving two keys), written back.
void rename_legacy_buckets(SQLite::Database& db, const char* column) {
    const std::string c(column);  // "white_assessments" or "black_assessments"
    std::vector<std::pair<GameId, std::string>> rows;
    {
        SQLite::Statement st(db, "SELECT id, " + c + " FROM games WHERE instr(" + c + ", '\"Surrender\":') > 0");
        while (st.executeStep()) rows.emplace_back(st.getColumn(0).getInt64(), st.getColumn(1).getString());
    }
    SQLite::Statement update(db, "UPDATE games SET " + c + " = ? WHERE id = ?");
    for (const auto& [id, text] : rows) {
        std::string rewritten;
        try {
            const auto j = nlohmann::ordered_json::parse(text);
            rewritten = db::counts_column(normalise_assessment_counts(assessment_counts_from_json(j)));
        } catch (const std::exception&) {
            // Not a count object: rename the key in the text as it stands.
            rewritten = text;
            const std::string from = "\"Surrender\":", to = "\"Very Bad\":";
            for (auto at = rewritten.find(from); at != std::string::npos; at = rewritten.find(from, at + to.size()))
                rewritten.replace(at, from.size(), to);
        }
        update.bind(1, rewritten);
        update.bind(2, static_cast<int64_t>(id));
        update.exec();
        update.reset();
    }
}

// Games stored before imports named their openings get the reference's code and
// name, once per file: the mark says the step was applied, so a code the user
// cleared afterwards stays cleared. Without a readable opening table the step
// waits for a later opening.
constexpr const char* OPENINGS_NAMED_KEY = "openings_named";

void name_stored_openings(SQLite::Database& db) {
    SQLite::Statement applied(db, "SELECT 1 FROM schema_meta WHERE key = ?");
    applied.bind(1, OPENINGS_NAMED_KEY);
    if (applied.executeStep() || !eco::table_ready()) return;
    std::vector<std::pair<GameId, StoredOpening>> named;
    {
        SQLite::Statement st(db, "SELECT id, pgn_text FROM games WHERE (eco IS NULL OR eco = '') "
                                 "AND pgn_text IS NOT NULL AND pgn_text != ''");
        while (st.executeStep()) {
            const std::optional<StoredOpening> opening = stored_opening(st.getColumn(1).getString());
            if (opening && !opening->eco.empty()) named.emplace_back(st.getColumn(0).getInt64(), *opening);
        }
    }
    SQLite::Statement update(db, "UPDATE games SET eco = ?, opening = CASE WHEN opening IS NULL OR opening = '' "
                                 "THEN ? ELSE opening END WHERE id = ?");
    for (const auto& [id, opening] : named) {
        db::bind_all(update, {db::text_value(opening.eco), db::text_value(opening.opening), db::int_value(id)});
        update.exec();
        update.reset();
    }
    SQLite::Statement mark(db, "INSERT INTO schema_meta (key, value) VALUES (?, '1')");
    mark.bind(1, OPENINGS_NAMED_KEY);
    mark.exec();
}

void run_upgrade(SQLite::Database& db) {
    db::WriteTransaction tx(db);
    db.exec(TABLE_SCRIPT);
    for (const UpgradeStep& step : UPGRADE_STEPS) {
        if (!step.table) {
            db.exec(step.sql);
        } else if (!has_column(db, step.table, step.column)) {
            db.exec(std::string("ALTER TABLE ") + step.table + " ADD COLUMN " + step.column + " " + step.sql);
        }
    }
    rename_legacy_buckets(db, "white_assessments");
    rename_legacy_buckets(db, "black_assessments");
    name_stored_openings(db);
    db.exec("INSERT OR IGNORE INTO schema_meta (key, value) VALUES ('version', '" +
            std::to_string(DB_SCHEMA_VERSION) + "')");
    tx.commit();
}

}  // namespace

// --- Files this process brought up to date -------------------------------------------------

namespace db::schema_marks {

namespace {

// A file by its canonical path and its inode: a file deleted and made anew
// under the same name is a new file.
using FileKey = std::tuple<std::string, std::uint64_t, std::uint64_t>;

std::mutex marks_mutex;
std::set<FileKey>& marks() {
    static std::set<FileKey> set;
    return set;
}

std::optional<FileKey> key_of(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    struct stat info {};
    if (canonical.isEmpty() || ::stat(canonical.toLocal8Bit().constData(), &info) != 0) return std::nullopt;
    return FileKey{canonical.toStdString(), static_cast<std::uint64_t>(info.st_dev),
                   static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

bool is_marked(const QString& path) {
    const auto key = key_of(path);
    if (!key) return false;
    std::lock_guard<std::mutex> lock(marks_mutex);
    return marks().count(*key) > 0;
}

void mark(const QString& path) {
    if (const auto key = key_of(path)) {
        std::lock_guard<std::mutex> lock(marks_mutex);
        marks().insert(*key);
    }
}

void forget(const QString& path) {
    if (const auto key = key_of(path)) {
        std::lock_guard<std::mutex> lock(marks_mutex);
        marks().erase(*key);
    }
}

}  // namespace db::schema_marks

// --- The object ------------------------------------------------------------------------------

namespace {

enum class Upgrade { WhenUnmarked, Always };

std::unique_ptr<SQLite::Database> open_and_upgrade(const QString& path, Upgrade upgrade, MissingFile missing) {
    const QFileInfo info(path);
    const bool existed = info.exists();
    int flags = SQLite::OPEN_READWRITE;
    if (missing == MissingFile::Refuse) {
        if (!info.isFile()) throw FileNotFoundError(db::missing_file_text(path));
    } else {
        const QString folder = info.absolutePath();
        if (!QDir().mkpath(folder)) throw DatabaseError("Cannot create folder " + folder.toStdString());
        flags |= SQLite::OPEN_CREATE;
    }
    return db::guarded([&] {
        // Without OPEN_CREATE a file removed since the look above is not made again.
        auto connection = db::connect(path, flags);
        // The steps scan every game, and windows open the file once per page:
        // a file this process already upgraded is only connected.
        if (!existed || upgrade == Upgrade::Always || !db::schema_marks::is_marked(path)) {
            run_upgrade(*connection);
            db::schema_marks::mark(path);
        }
        return connection;
    });
}

}  // namespace

AnalysisDatabase::AnalysisDatabase(const QString& path, MissingFile missing)
    : path_(path), db_(open_and_upgrade(path, Upgrade::WhenUnmarked, missing)) {}

AnalysisDatabase::~AnalysisDatabase() = default;

void AnalysisDatabase::close() {
    statements_.clear();
    db_.reset();
}

SQLite::Database& AnalysisDatabase::conn() { return db(); }

SQLite::Database& AnalysisDatabase::db() {
    if (!db_) throw DatabaseError("The analysis database " + path_.toStdString() + " is closed");
    return *db_;
}

SQLite::Statement& AnalysisDatabase::cached_statement(const char* sql) {
    auto it = statements_.find(std::string_view(sql));
    if (it == statements_.end())
        it = statements_.emplace(sql, std::make_unique<SQLite::Statement>(db(), sql)).first;
    SQLite::Statement& st = *it->second;
    // The code tryReset() returns is that of the last run, which may have
    // failed (a game refused by the database); it says nothing about the reset.
    st.tryReset();
    st.clearBindings();
    return st;
}

void AnalysisDatabase::create_database(const QString& path) {
    open_and_upgrade(path, Upgrade::Always, MissingFile::Create);
}

bool AnalysisDatabase::is_valid_database(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    try {
        // Never OPEN_CREATE: nothing is created.
        const db::InspectionOpen open =
            db::inspection_open(path, info.isWritable(), QFileInfo(info.absolutePath()).isWritable());
        SQLite::Database db(open.name, open.flags, db::BUSY_TIMEOUT_MS);
        SQLite::Statement st(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'games'");
        return st.executeStep();
    } catch (const std::exception&) {
        return false;
    }
}

void AnalysisDatabase::ensure_player(const std::string& name) {
    SQLite::Statement& st = cached_statement("INSERT OR IGNORE INTO players (canonical_name) VALUES (?)");
    st.bind(1, name);
    st.exec();
}

}  // namespace analysis
