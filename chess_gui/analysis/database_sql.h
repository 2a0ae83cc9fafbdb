#pragma once
// Inside the database unit: the connection settings, bound values, WHERE
// clauses built from fixed terms, and the mapping of SQLite's errors onto the
// library's. Nothing outside chess_gui/analysis/database*.cpp includes this,
// but for the training store, which opens its file with connect().
#include <QString>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/database.h"
#include "chesslib/game.h"

namespace analysis::db {

inline constexpr int BUSY_TIMEOUT_MS = 5000;

// Opens a connection for writing, with the settings every connection gets:
// foreign keys, write-ahead journal, NORMAL synchronisation, the busy timeout
// and the Unicode lower(). `flags` are SQLite::OPEN_* flags. A file that can
// only be read (SQLite opened it read-only, or its folder cannot take the
// journal's side files) fails with DatabaseError read_only_text(path) before
// anything is run on it.
std::unique_ptr<SQLite::Database> connect(const QString& path, int flags);

// "The database file {path} no longer exists." and "The database file {path}
// is read-only.", as windows show them.
std::string missing_file_text(const QString& path);
std::string read_only_text(const QString& path);

// How a check opens a file it must not change: the name SQLite is given (a
// URI where needed) and the open flags.
struct InspectionOpen {
    std::string name;
    int flags = 0;
};
InspectionOpen inspection_open(const QString& path, bool file_writable, bool folder_writable);

// Settings of one connection for a long run of per-game commits, as an
// import makes, put back as they were when it ends. Each commit rewrites
// pages spread all over the two position indexes, which soon outgrow SQLite's
// page cache: reading the file through a memory map spares a system call and
// a copy for every page read back, the savepoint of each game keeps its undo
// pages in memory instead of in a temporary file made and removed per game,
// and a longer write-ahead log lets one checkpoint write back once a page
// that many games touched. (A page cache as large as the indexes costs more
// than it saves: SQLite walks all of it at every commit.)
class BulkWriteSettings {
public:
    explicit BulkWriteSettings(SQLite::Database& db);
    ~BulkWriteSettings();
    BulkWriteSettings(const BulkWriteSettings&) = delete;
    BulkWriteSettings& operator=(const BulkWriteSettings&) = delete;

private:
    SQLite::Database& db_;
    std::vector<std::pair<const char*, std::int64_t>> previous_;  // pragma name, value before
};

// The files this process has brought up to date (by canonical path and
// inode); later opens of such a file only connect.
namespace schema_marks {
bool is_marked(const QString& path);
void mark(const QString& path);
// After the file's contents were replaced.
void forget(const QString& path);
}  // namespace schema_marks

// The full Unicode lower-casing that lower() applies inside SQL.
std::string lower_text(std::string_view text);

// A transaction that takes the write lock at once, so two writers queue on the
// busy timeout instead of one failing on its first write after a read.
class WriteTransaction {
public:
    explicit WriteTransaction(SQLite::Database& db) : tx_(db, SQLite::TransactionBehavior::IMMEDIATE) {}
    void commit() { tx_.commit(); }

private:
    SQLite::Transaction tx_;
};

// A value to bind or one read back, typed as SQLite stores it.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

inline Value null_value() { return Value{}; }
inline Value int_value(std::int64_t v) { return Value{v}; }
inline Value text_value(std::string v) { return Value{std::move(v)}; }
// A capped rating of 0 means "no value" and is stored as NULL.
inline Value real_or_null_if_zero(double v) { return v == 0.0 ? Value{} : Value{v}; }

// "?, ?, ..., ?" with n marks.
std::string placeholders(std::size_t n);

void bind_value(SQLite::Statement& st, int index, const Value& value);
void bind_all(SQLite::Statement& st, const std::vector<Value>& values, int first_index = 1);
Value column_value(const SQLite::Column& column);

std::string text_or_empty(const SQLite::Column& column);
double real_or_zero(const SQLite::Column& column);
int int_or_zero(const SQLite::Column& column);

// AND-joined terms with their parameters. Terms are fixed SQL written in this
// unit; only the parameters carry outside text.
class Where {
public:
    void add(std::string term, std::vector<Value> params = {});
    bool empty() const { return terms_.empty(); }
    // " WHERE a AND b", or "" without terms.
    std::string sql() const;
    // "a AND b" for use after an existing condition ("1" without terms).
    std::string conjunction() const;
    const std::vector<Value>& params() const { return params_; }

private:
    std::vector<std::string> terms_;
    std::vector<Value> params_;
};

// The terms of list_games' filters, in their documented order.
void add_game_filters(Where& where, const GameFilters& filters);
// LIKE patterns: "%text%" and "text%", the text lower-cased for case-blind
// column matches.
std::string contains_pattern(std::string_view text);
std::string prefix_pattern(std::string_view text);
// `column` <= bound with unknown month or day ("?") read as "0", so a date known
// only to its year lies inside that year's range.
std::string date_upper_bound_term(const char* column);

// The games columns a GameSummary is read from, and the reading of one row
// selected with them.
extern const char* const SUMMARY_COLUMNS;
GameSummary summary_from_row(SQLite::Statement& st);

// Runs `f`, turning SQLite's exceptions into DatabaseError.
template <class F>
decltype(auto) guarded(F&& f) {
    try {
        return f();
    } catch (const SQLite::Exception& e) {
        throw DatabaseError(e.what());
    }
}

// Reports to a progress callback (when there is one); false when the callback
// stopped the run by throwing Cancelled.
inline bool report_progress(const ProgressCallback& progress, int done, int total) {
    if (!progress) return true;
    try {
        progress(done, total);
    } catch (const Cancelled&) {
        return false;
    }
    return true;
}

// The kind name a message reports for an error.
std::string error_kind(const std::exception& e);
// At most MAX_MESSAGE_LENGTH characters (not bytes).
std::string cut_message(const std::string& text);

// The first game of a PGN text. A text whose game broke off before its first
// move holds no game: its tags alone would make unrelated broken games alike.
std::optional<chess::Game> first_readable_game(std::string_view pgn);

// Column JSON: the bucket counts and the line snapshots of a ply.
std::string counts_column(const AssessmentCounts& counts);
// Unreadable text gives no counts (the caller normalises them).
AssessmentCounts counts_from_column(std::string_view text);
std::string snapshots_column(const std::vector<LineSnapshot>& lines);
// Empty or unreadable text gives no snapshots.
std::vector<LineSnapshot> snapshots_from_column(std::string_view text);

}  // namespace analysis::db
