/*
 * Keeps puzzle sets, their puzzles, each attempt at a puzzle, rating runs and saved rating
 * progress in one SQLite file. Opening the file runs upgrade in one transaction: it creates the
 * schema, adds the last_index column where missing and merges renamed sets. Every query goes
 * through db(), which throws once close() has dropped the connection. Sets are found by their
 * unique name, and puzzles are addressed as a set id plus an index.
 */
#include "chess_gui/training/puzzle_database.h"

#include "chess_gui/analysis/database_sql.h"


#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <stdexcept>

namespace {

// Each table and index is created only when missing, so this runs at every open.
const char* const SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS puzzle_sets (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    source_path TEXT,
    n_puzzles INTEGER NOT NULL DEFAULT 0,
    imported_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    last_index INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS puzzles (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    set_id INTEGER NOT NULL REFERENCES puzzle_sets(id) ON DELETE CASCADE,
    idx INTEGER NOT NULL,
    fen TEXT NOT NULL,
    solution TEXT NOT NULL DEFAULT '',
    stipulation TEXT NOT NULL DEFAULT '',
    comment TEXT NOT NULL DEFAULT '',
    UNIQUE (set_id, idx)
);
CREATE TABLE IF NOT EXISTS puzzle_results (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    puzzle_id INTEGER NOT NULL REFERENCES puzzles(id) ON DELETE CASCADE,
    solved INTEGER NOT NULL,
    attempts INTEGER NOT NULL,
    score INTEGER NOT NULL,
    seconds REAL NOT NULL DEFAULT 0,
    shown INTEGER NOT NULL DEFAULT 0,
    at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS rating_runs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    school_slug TEXT NOT NULL,
    school_name TEXT NOT NULL,
    rating REAL NOT NULL,
    n_games INTEGER NOT NULL,
    n_plies INTEGER NOT NULL,
    seconds REAL NOT NULL DEFAULT 0,
    detail TEXT NOT NULL DEFAULT '',
    at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS rating_progress (
    school_slug TEXT PRIMARY KEY,
    state TEXT NOT NULL,
    at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX IF NOT EXISTS idx_results_puzzle ON puzzle_results(puzzle_id);
CREATE INDEX IF NOT EXISTS idx_puzzles_set ON puzzles(set_id);
CREATE INDEX IF NOT EXISTS idx_runs_school ON rating_runs(school_slug);
)sql";

// SQLiteCpp binds std::int64_t (long here); Qt ids are qint64 (long long).
std::int64_t i64(qint64 v) { return v; }
// toStdString gives UTF-8, which is the text SQLite stores.
std::string text(const QString& s) { return s.toStdString(); }
// A NULL column reads as an empty QString; source_path, for example, may be NULL.
QString qtext(const SQLite::Column& c) { return c.isNull() ? QString() : QString::fromStdString(c.getString()); }
// A NULL column gives nullopt, as happens for averages over no rows.
std::optional<double> optional_double(const SQLite::Column& c) {
    return c.isNull() ? std::nullopt : std::optional<double>(c.getDouble());
}

}  // namespace

// Each entry pairs a former set name with its current one. The table is merged at every open.
const std::vector<PuzzleDatabase::RenamedSet>& PuzzleDatabase::renamed_sets() {
    static const std::vector<RenamedSet> table{
        {"1001 Winning Chess Sacrifices & Combinations", "Winning Sacrifices and Combinations"},
        {"1001 Chess Exercises for Beginners", "Chess Exercises for Beginners"},
        {"mates", "Mates in Increasing Difficulty"},
    };
    return table;
}

// upgrade runs before any other method can reach the file.
PuzzleDatabase::PuzzleDatabase(const QString& path)
    : path_(path), db_(analysis::db::connect(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)) {
    upgrade();
}

PuzzleDatabase::~PuzzleDatabase() = default;

// After this every method throws through db(), though the object itself stays usable for
// destruction.
void PuzzleDatabase::close() { db_.reset(); }

SQLite::Database& PuzzleDatabase::db() {
    if (!db_)
        throw std::logic_error("The training store is closed");
    return *db_;
}

// All of it or nothing: a failure rolls back, so a file is never left half upgraded.
void PuzzleDatabase::upgrade() {
    // If any step throws, the transaction rolls back in its destructor, because commit is never
    // reached.
    SQLite::Transaction transaction(db());
    db().exec(SCHEMA);
    bool has_last_index = false;
    SQLite::Statement columns(db(), "PRAGMA table_info(puzzle_sets)");
    while (columns.executeStep())
        has_last_index = has_last_index || columns.getColumn("name").getString() == "last_index";
    // CREATE TABLE IF NOT EXISTS leaves an existing puzzle_sets table untouched, so a table
    // without last_index gets the column here.
    if (!has_last_index)
        db().exec("ALTER TABLE puzzle_sets ADD COLUMN last_index INTEGER NOT NULL DEFAULT 0");
    // The merge runs after the column exists, because it reads and writes last_index.
    merge_renamed_sets();
    transaction.commit();
}

void PuzzleDatabase::merge_renamed_sets() {
    auto id_of = [this](const char* name) -> std::optional<qint64> {
        SQLite::Statement q(db(), "SELECT id FROM puzzle_sets WHERE name = ?");
        q.bind(1, name);
        return q.executeStep() ? std::optional<qint64>(q.getColumn(0).getInt64()) : std::nullopt;
    };
    for (const RenamedSet& renamed : renamed_sets()) {
        const auto former = id_of(renamed.former);
        // If the former name is absent, nothing is done; that includes every open after a merge
        // has already happened.
        if (!former)
            continue;
        const auto current = id_of(renamed.current);
        // When only the former set exists, a plain rename keeps its id, so its puzzles and results
        // stay attached.
        if (!current) {
            SQLite::Statement rename(db(), "UPDATE puzzle_sets SET name = ? WHERE id = ?");
            rename.bind(1, renamed.current);
            rename.bind(2, i64(*former));
            rename.exec();
            continue;
        }
        // Results move to the current set's puzzle of the same index, time stamps and all.
        SQLite::Statement copy(db(),
                               "INSERT INTO puzzle_results (puzzle_id, solved, attempts, score, seconds, shown, at) "
                               "SELECT pc.id, r.solved, r.attempts, r.score, r.seconds, r.shown, r.at "
                               "FROM puzzle_results r JOIN puzzles pf ON pf.id = r.puzzle_id "
                               "JOIN puzzles pc ON pc.set_id = ?1 AND pc.idx = pf.idx "
                               "WHERE pf.set_id = ?2 ORDER BY r.id");
        copy.bind(1, i64(*current));
        copy.bind(2, i64(*former));
        copy.exec();
        // The larger resume point wins: with current 12 and former 30, current becomes 30.
        SQLite::Statement last(db(),
                               "UPDATE puzzle_sets SET last_index = MAX(last_index, "
                               "(SELECT last_index FROM puzzle_sets WHERE id = ?2)) WHERE id = ?1");
        last.bind(1, i64(*current));
        last.bind(2, i64(*former));
        last.exec();
        // The former set is removed only after its results and last_index have been carried over.
        SQLite::Statement drop(db(), "DELETE FROM puzzle_sets WHERE id = ?");
        drop.bind(1, i64(*former));
        drop.exec();
    }
}

// A name that already exists keeps its id, imported_at and last_index. Its puzzles are deleted and
// replaced, and source_path and n_puzzles are updated. A new name gets a new row. Two puzzles with
// the same index break UNIQUE (set_id, idx); exec then throws and the whole import rolls back.
qint64 PuzzleDatabase::add_set(const QString& name, const QString& source_path, const std::vector<Puzzle>& puzzles) {
    SQLite::Transaction transaction(db());
    qint64 set_id = 0;
    SQLite::Statement find(db(), "SELECT id FROM puzzle_sets WHERE name = ?");
    find.bind(1, text(name));
    if (find.executeStep()) {
        set_id = find.getColumn(0).getInt64();
        SQLite::Statement clear(db(), "DELETE FROM puzzles WHERE set_id = ?");
        clear.bind(1, i64(set_id));
        clear.exec();
        SQLite::Statement update(db(), "UPDATE puzzle_sets SET source_path = ?, n_puzzles = ? WHERE id = ?");
        update.bind(1, text(source_path));
        update.bind(2, int(puzzles.size()));
        update.bind(3, i64(set_id));
        update.exec();
    } else {
        SQLite::Statement insert(db(), "INSERT INTO puzzle_sets (name, source_path, n_puzzles) VALUES (?, ?, ?)");
        insert.bind(1, text(name));
        insert.bind(2, text(source_path));
        insert.bind(3, int(puzzles.size()));
        insert.exec();
        // getLastInsertRowid returns the id of the row just inserted.
        set_id = db().getLastInsertRowid();
    }
    SQLite::Statement insert(db(),
                             "INSERT INTO puzzles (set_id, idx, fen, solution, stipulation, comment) "
                             "VALUES (?, ?, ?, ?, ?, ?)");
    // One prepared statement serves every puzzle; reset after each exec makes it runnable again.
    for (const Puzzle& p : puzzles) {
        insert.bind(1, i64(set_id));
        insert.bind(2, p.index);
        insert.bind(3, text(p.fen));
        // The solution is stored as UCI moves joined by single spaces; puzzles() splits them back.
        insert.bind(4, text(p.solution_uci.join(' ')));
        insert.bind(5, text(p.stipulation));
        insert.bind(6, text(p.comment));
        insert.exec();
        insert.reset();
    }
    transaction.commit();
    return set_id;
}

bool PuzzleDatabase::has_set(const QString& name) {
    SQLite::Statement q(db(), "SELECT 1 FROM puzzle_sets WHERE name = ?");
    q.bind(1, text(name));
    return q.executeStep();
}

// Names already in the store are skipped, so a later call imports only the missing files. progress
// gets each name before its file is parsed. A file that fails to parse, or does not look like a
// puzzle set, is skipped without notice. The result lists the names that were added.
QStringList PuzzleDatabase::import_bundled_sets(const std::function<void(const QString&)>& progress) {
    QStringList added;
    for (const QString& file : puzzles::bundled_set_files()) {
        const QString name = puzzles::set_name_for(file);
        if (has_set(name))
            continue;
        if (progress)
            progress(name);
        ImportReport report;
        try {
            report = puzzles::parse_puzzle_pgn(file);
        } catch (const std::exception&) {
            continue;
        }
        if (!report.looks_like_puzzle_set())
            continue;
        add_set(name, file, report.puzzles);
        added.append(name);
    }
    return added;
}

// For each tried puzzle: solved is the MAX over its attempts, total is the sum of its scores and n
// is its number of attempts. avg_score is the score per attempt over the whole set: scores 2 and 4
// on one puzzle and 3 on another give 9 / 3 = 3. A set with no attempts has attempted 0, solved 0
// and avg_score NULL. COLLATE BINARY sorts by bytes, so upper case comes before lower case.
std::vector<PuzzleSetRow> PuzzleDatabase::sets() {
    // Results are summed per puzzle first, so the join stays one row per tried puzzle.
    SQLite::Statement q(db(),
                        "WITH per_puzzle AS ("
                        "  SELECT p.set_id AS set_id, MAX(r.solved) AS solved, SUM(r.score) AS total, COUNT(*) AS n"
                        "  FROM puzzle_results r JOIN puzzles p ON p.id = r.puzzle_id GROUP BY r.puzzle_id) "
                        "SELECT s.id, s.name, s.source_path, s.n_puzzles, s.imported_at, "
                        "  COUNT(pp.set_id) AS attempted, COALESCE(SUM(pp.solved), 0) AS solved, "
                        "  SUM(pp.total) * 1.0 / SUM(pp.n) AS avg_score "
                        "FROM puzzle_sets s LEFT JOIN per_puzzle pp ON pp.set_id = s.id "
                        "GROUP BY s.id ORDER BY s.name COLLATE BINARY");
    std::vector<PuzzleSetRow> rows;
    while (q.executeStep()) {
        PuzzleSetRow row;
        row.id = q.getColumn("id").getInt64();
        row.name = qtext(q.getColumn("name"));
        row.source_path = qtext(q.getColumn("source_path"));
        row.n_puzzles = q.getColumn("n_puzzles").getInt();
        row.imported_at = qtext(q.getColumn("imported_at"));
        row.attempted = q.getColumn("attempted").getInt();
        row.solved = q.getColumn("solved").getInt();
        row.avg_score = optional_double(q.getColumn("avg_score"));
        rows.push_back(std::move(row));
    }
    return rows;
}

void PuzzleDatabase::delete_set(qint64 set_id) {
    SQLite::Statement q(db(), "DELETE FROM puzzle_sets WHERE id = ?");
    q.bind(1, i64(set_id));
    q.exec();
}

// An empty solution splits to an empty list because empty parts are skipped.
std::vector<Puzzle> PuzzleDatabase::puzzles(qint64 set_id) {
    SQLite::Statement q(db(),
                        "SELECT idx, fen, solution, stipulation, comment FROM puzzles WHERE set_id = ? ORDER BY idx");
    q.bind(1, i64(set_id));
    std::vector<Puzzle> out;
    while (q.executeStep()) {
        Puzzle p;
        p.index = q.getColumn("idx").getInt();
        p.fen = qtext(q.getColumn("fen"));
        p.solution_uci = qtext(q.getColumn("solution")).split(' ', Qt::SkipEmptyParts);
        p.stipulation = qtext(q.getColumn("stipulation"));
        p.comment = qtext(q.getColumn("comment"));
        out.push_back(std::move(p));
    }
    return out;
}

std::optional<qint64> PuzzleDatabase::puzzle_id(qint64 set_id, int index) {
    SQLite::Statement q(db(), "SELECT id FROM puzzles WHERE set_id = ? AND idx = ?");
    q.bind(1, i64(set_id));
    q.bind(2, index);
    return q.executeStep() ? std::optional<qint64>(q.getColumn(0).getInt64()) : std::nullopt;
}

// A set id and index with no matching puzzle is ignored. The time column "at" defaults to now.
void PuzzleDatabase::record_result(qint64 set_id, int index, bool solved, int attempts, int score, double seconds,
                                   bool shown) {
    const auto id = puzzle_id(set_id, index);
    if (!id)
        return;
    SQLite::Statement q(db(),
                        "INSERT INTO puzzle_results (puzzle_id, solved, attempts, score, seconds, shown) "
                        "VALUES (?, ?, ?, ?, ?, ?)");
    q.bind(1, i64(*id));
    q.bind(2, solved ? 1 : 0);
    q.bind(3, attempts);
    q.bind(4, score);
    q.bind(5, seconds);
    q.bind(6, shown ? 1 : 0);
    q.exec();
}

// Unlike sets(), each puzzle counts its best attempt: scores 2 and 4 on one puzzle and 3 on
// another average to (4 + 3) / 2 = 3.5. seconds adds up all time spent. The outer aggregate always
// returns one row. With no results COUNT gives 0 while the sums are NULL, so solved keeps its
// default and the averages are nullopt.
SetProgress PuzzleDatabase::set_progress(qint64 set_id) {
    SQLite::Statement q(db(),
                        "SELECT COUNT(*) AS attempted, SUM(best_solved) AS solved, AVG(best_score) AS avg_score, "
                        "  SUM(secs) AS seconds FROM ("
                        "  SELECT MAX(r.solved) AS best_solved, MAX(r.score) AS best_score, SUM(r.seconds) AS secs"
                        "  FROM puzzle_results r JOIN puzzles p ON p.id = r.puzzle_id"
                        "  WHERE p.set_id = ? GROUP BY r.puzzle_id)");
    q.bind(1, i64(set_id));
    q.executeStep();
    SetProgress progress;
    progress.attempted = q.getColumn("attempted").getInt();
    if (!q.getColumn("solved").isNull())
        progress.solved = q.getColumn("solved").getInt();
    progress.avg_score = optional_double(q.getColumn("avg_score"));
    progress.seconds = optional_double(q.getColumn("seconds"));
    return progress;
}

// This is the lowest idx that has no result. An empty set, or one whose puzzles have all been
// tried, gives NULL and so 0.
int PuzzleDatabase::first_unattempted(qint64 set_id) {
    SQLite::Statement q(db(),
                        "SELECT MIN(p.idx) FROM puzzles p WHERE p.set_id = ? AND NOT EXISTS "
                        "(SELECT 1 FROM puzzle_results r WHERE r.puzzle_id = p.id)");
    q.bind(1, i64(set_id));
    q.executeStep();
    return q.getColumn(0).isNull() ? 0 : q.getColumn(0).getInt();
}

void PuzzleDatabase::set_last_index(qint64 set_id, int index) {
    SQLite::Statement q(db(), "UPDATE puzzle_sets SET last_index = ? WHERE id = ?");
    q.bind(1, index);
    q.bind(2, i64(set_id));
    q.exec();
}

// The stored last_index is used only when it is above 0 and below the puzzle count. With 40
// puzzles, 5 resumes at 5, while 0 or 40 falls back to first_unattempted. An unknown set id also
// falls back.
int PuzzleDatabase::resume_index(qint64 set_id) {
    SQLite::Statement q(db(),
                        "SELECT s.last_index, (SELECT COUNT(*) FROM puzzles p WHERE p.set_id = s.id) "
                        "FROM puzzle_sets s WHERE s.id = ?");
    q.bind(1, i64(set_id));
    if (q.executeStep()) {
        const int last = q.getColumn(0).getInt();
        const int count = q.getColumn(1).getInt();
        if (last != 0 && last >= 0 && last < count)
            return last;
    }
    return first_unattempted(set_id);
}

// This is an upsert keeping one row per school: a second save replaces the state and refreshes at.
// excluded names the row that was being inserted.
void PuzzleDatabase::save_rating_progress(const QString& school_slug, const QString& state) {
    SQLite::Statement q(db(),
                        "INSERT INTO rating_progress (school_slug, state) VALUES (?, ?) "
                        "ON CONFLICT(school_slug) DO UPDATE SET state = excluded.state, at = CURRENT_TIMESTAMP");
    q.bind(1, text(school_slug));
    q.bind(2, text(state));
    q.exec();
}

// nullopt means no saved state for that school; a present but NULL state would read as an empty
// string.
std::optional<QString> PuzzleDatabase::rating_progress(const QString& school_slug) {
    SQLite::Statement q(db(), "SELECT state FROM rating_progress WHERE school_slug = ?");
    q.bind(1, text(school_slug));
    return q.executeStep() ? std::optional<QString>(qtext(q.getColumn(0))) : std::nullopt;
}

void PuzzleDatabase::clear_rating_progress(const QString& school_slug) {
    SQLite::Statement q(db(), "DELETE FROM rating_progress WHERE school_slug = ?");
    q.bind(1, text(school_slug));
    q.exec();
}

// Each run is appended and earlier runs are never replaced.
void PuzzleDatabase::record_rating_run(const QString& school_slug, const QString& school_name, double rating,
                                       int games, int plies, double seconds, const QString& detail) {
    SQLite::Statement q(db(),
                        "INSERT INTO rating_runs (school_slug, school_name, rating, n_games, n_plies, seconds, detail) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, text(school_slug));
    q.bind(2, text(school_name));
    q.bind(3, rating);
    q.bind(4, games);
    q.bind(5, plies);
    q.bind(6, seconds);
    q.bind(7, text(detail));
    q.exec();
}

// Each school maps to its highest rating and its number of runs.
std::map<QString, RatingBest> PuzzleDatabase::rating_bests() {
    SQLite::Statement q(db(), "SELECT school_slug, MAX(rating), COUNT(*) FROM rating_runs GROUP BY school_slug");
    std::map<QString, RatingBest> out;
    while (q.executeStep())
        out[qtext(q.getColumn(0))] = RatingBest{q.getColumn(1).getDouble(), q.getColumn(2).getInt()};
    return out;
}

// Runs are listed newest first. CURRENT_TIMESTAMP resolves only to the second, so id breaks ties
// between runs saved in the same second. In SQLite a negative limit means no limit.
std::vector<RatingRun> PuzzleDatabase::rating_history(int limit) {
    SQLite::Statement q(db(),
                        "SELECT id, school_slug, school_name, rating, n_games, n_plies, seconds, detail, at "
                        "FROM rating_runs ORDER BY at DESC, id DESC LIMIT ?");
    q.bind(1, limit);
    std::vector<RatingRun> out;
    while (q.executeStep()) {
        RatingRun run;
        run.id = q.getColumn("id").getInt64();
        run.school_slug = qtext(q.getColumn("school_slug"));
        run.school_name = qtext(q.getColumn("school_name"));
        run.rating = q.getColumn("rating").getDouble();
        run.n_games = q.getColumn("n_games").getInt();
        run.n_plies = q.getColumn("n_plies").getInt();
        run.seconds = q.getColumn("seconds").getDouble();
        run.detail = qtext(q.getColumn("detail"));
        run.at = qtext(q.getColumn("at"));
        out.push_back(std::move(run));
    }
    return out;
}
