#pragma once
// The training store: one SQLite file (training.db in the user data folder)
// with the puzzle sets and their puzzles, every finished attempt, where the
// user left each set, and the rating test's finished runs and saved
// unfinished run per school. The library, the trainer and the rating dialogs
// each open their own store on the file; every write commits at once, so
// each sees the others' writes at its next read.
//
// Database failures are not caught here: they reach the caller as
// SQLite::Exception carrying the database's message.
#include "chess_gui/training/puzzles.h"

#include <QString>
#include <QStringList>

#include <SQLiteCpp/Database.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// One set with its progress over every attempt.
struct PuzzleSetRow {
    qint64 id = 0;
    QString name;
    QString source_path;
    int n_puzzles = 0;
    QString imported_at;  // "YYYY-MM-DD HH:MM:SS", UTC
    int attempted = 0;    // puzzles with at least one result
    int solved = 0;       // puzzles with at least one solved result
    std::optional<double> avg_score;  // mean of every result row; none without results
};

// A set's progress counting the best result of each puzzle.
struct SetProgress {
    int attempted = 0;
    std::optional<int> solved;         // these three are none without results
    std::optional<double> avg_score;
    std::optional<double> seconds;
};

struct RatingRun {
    qint64 id = 0;
    QString school_slug;
    QString school_name;
    double rating = 0;
    int n_games = 0;
    int n_plies = 0;
    double seconds = 0;
    QString detail;
    QString at;
};

struct RatingBest {
    double best_rating = 0;
    int runs = 0;
};

class PuzzleDatabase {
public:
    // A former name of a shipped set and its current name.
    struct RenamedSet {
        const char* former;
        const char* current;
    };
    static const std::vector<RenamedSet>& renamed_sets();

    // Opens the file (creating it) and brings it up to date.
    explicit PuzzleDatabase(const QString& path = puzzles::default_db_path());
    ~PuzzleDatabase();
    PuzzleDatabase(const PuzzleDatabase&) = delete;
    PuzzleDatabase& operator=(const PuzzleDatabase&) = delete;

    QString path() const { return path_; }
    // Closes the connection; later calls do nothing. Other operations on a
    // closed store throw std::logic_error.
    void close();
    bool is_open() const { return db_ != nullptr; }

    // Stores a set; a set of that name keeps its id, import date and last
    // position but gets the new puzzles, and its results are erased.
    qint64 add_set(const QString& name, const QString& source_path, const std::vector<Puzzle>& puzzles);
    bool has_set(const QString& name);
    // Adds the shipped sets the store does not hold; unreadable files and
    // files that are no puzzle set are passed over. The names added.
    QStringList import_bundled_sets(const std::function<void(const QString&)>& progress = {});
    // Every set, ordered by name in plain byte order.
    std::vector<PuzzleSetRow> sets();
    void delete_set(qint64 set_id);

    std::vector<Puzzle> puzzles(qint64 set_id);
    std::optional<qint64> puzzle_id(qint64 set_id, int index);
    // Records a finished attempt; without a puzzle at that index nothing is recorded.
    void record_result(qint64 set_id, int index, bool solved, int attempts, int score, double seconds, bool shown);
    SetProgress set_progress(qint64 set_id);
    // The smallest index without a result; 0 when every puzzle has one.
    int first_unattempted(qint64 set_id);
    void set_last_index(qint64 set_id, int index);
    // The stored last position when it is set (not 0) and within the set,
    // else the first untried puzzle.
    int resume_index(qint64 set_id);

    void save_rating_progress(const QString& school_slug, const QString& state);
    std::optional<QString> rating_progress(const QString& school_slug);
    void clear_rating_progress(const QString& school_slug);
    void record_rating_run(const QString& school_slug, const QString& school_name, double rating, int games,
                           int plies, double seconds, const QString& detail);
    std::map<QString, RatingBest> rating_bests();
    // The latest runs, newest first.
    std::vector<RatingRun> rating_history(int limit = 50);

private:
    SQLite::Database& db();
    void upgrade();
    void merge_renamed_sets();

    QString path_;
    std::unique_ptr<SQLite::Database> db_;
};
