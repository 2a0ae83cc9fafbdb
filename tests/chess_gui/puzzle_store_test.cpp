// The training store on scratch files: schema upgrade, renamed sets, sets and
// their progress, resume positions and the rating tables.
#include "chess_gui/training/puzzle_database.h"

#include "isolated_dirs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

namespace {

// The initial position, used for every stored puzzle.
const QString START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Builds n puzzles with the same position and a two-ply line, told apart by index and stipulation.
std::vector<Puzzle> puzzle_list(int n) {
    std::vector<Puzzle> list;
    for (int i = 0; i < n; ++i) {
        Puzzle p;
        p.index = i;
        p.fen = START;
        p.solution_uci = QStringList{"e2e4", "e7e5"};
        p.stipulation = QString("White to play %1").arg(i);
        list.push_back(p);
    }
    return list;
}

class PuzzleStore : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("training.db");

    // Opens a second, raw connection and returns the first column of the first row. This also
    // reads non-count values such as last_index.
    int count(const std::string& sql) {
        SQLite::Database raw(path.toStdString());
        return raw.execAndGet(sql).getInt();
    }
};

// Set names are case-sensitive. Puzzles round-trip exactly, including a comment and an empty
// solution.
TEST_F(PuzzleStore, AddSetRoundTripsPuzzlesAndReimportKeepsIdentityButErasesResults) {
    PuzzleDatabase db(path);
    std::vector<Puzzle> list = puzzle_list(3);
    list[1].comment = "note";
    list[2].solution_uci.clear();
    const qint64 id = db.add_set("Mine", "/tmp/mine.pgn", list);
    EXPECT_TRUE(db.has_set("Mine"));
    EXPECT_FALSE(db.has_set("mine"));
    EXPECT_EQ(db.puzzles(id), list);
    db.record_result(id, 0, true, 1, 100, 3.5, false);
    db.set_last_index(id, 2);
    const QString imported_at = db.sets()[0].imported_at;
    // 19 characters is the "YYYY-MM-DD HH:MM:SS" form used in the old file below.
    EXPECT_EQ(imported_at.size(), 19);

    // Re-adding a name reuses its id and import date, takes the new source and size, and erases
    // every result. The stored position 2 survives because it still fits among 5 puzzles.
    const qint64 again = db.add_set("Mine", "/tmp/other.pgn", puzzle_list(5));
    EXPECT_EQ(again, id);
    const auto rows = db.sets();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].imported_at, imported_at);
    EXPECT_EQ(rows[0].n_puzzles, 5);
    EXPECT_EQ(rows[0].source_path, "/tmp/other.pgn");
    EXPECT_EQ(rows[0].attempted, 0);
    EXPECT_FALSE(rows[0].avg_score.has_value());
    EXPECT_EQ(db.resume_index(id), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM puzzle_results"), 0);
}

// The sets list sorts names by byte order and averages every attempt, so 100 and 0 give 50.
// set_progress takes each puzzle's best score (100) and sums its seconds, so 10 and 5 give 15.
// Index 99 matches no puzzle, so only two result rows exist.
TEST_F(PuzzleStore, SetsAverageEveryAttemptWhileProgressTakesTheBestPerPuzzle) {
    PuzzleDatabase db(path);
    const qint64 id = db.add_set("b set", "", puzzle_list(4));
    db.add_set("A set", "", puzzle_list(1));
    db.record_result(id, 0, true, 1, 100, 10, false);
    db.record_result(id, 0, false, 2, 0, 5, true);
    db.record_result(id, 99, true, 1, 100, 1, false);  // no such puzzle: nothing recorded
    const auto rows = db.sets();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "A set");  // plain byte order: upper case first
    EXPECT_EQ(rows[1].attempted, 1);
    EXPECT_EQ(rows[1].solved, 1);
    ASSERT_TRUE(rows[1].avg_score.has_value());
    EXPECT_DOUBLE_EQ(*rows[1].avg_score, 50.0);
    const SetProgress progress = db.set_progress(id);
    EXPECT_EQ(progress.attempted, 1);
    EXPECT_EQ(progress.solved, 1);
    EXPECT_DOUBLE_EQ(progress.avg_score.value_or(-1), 100.0);
    EXPECT_DOUBLE_EQ(progress.seconds.value_or(-1), 15.0);
    const SetProgress none = db.set_progress(rows[0].id);
    EXPECT_EQ(none.attempted, 0);
    EXPECT_FALSE(none.solved || none.avg_score || none.seconds);
    EXPECT_EQ(count("SELECT COUNT(*) FROM puzzle_results"), 2);
}

TEST_F(PuzzleStore, ResumeIndex) {
    PuzzleDatabase db(path);
    const qint64 id = db.add_set("S", "", puzzle_list(10));
    db.record_result(id, 0, true, 1, 100, 1, false);
    db.record_result(id, 1, false, 1, 0, 1, true);
    // With no stored position, resuming goes to the first untried index: 0 and 1 are tried, so 2.
    EXPECT_EQ(db.resume_index(id), 2);  // no position stored: first untried
    db.set_last_index(id, 7);
    EXPECT_EQ(db.resume_index(id), 7);
    // A stored position of 10 is out of range for 10 puzzles, so resuming falls back to the first
    // untried index.
    db.set_last_index(id, 10);          // beyond the (shrunken) set
    EXPECT_EQ(db.resume_index(id), 2);
    for (int i = 0; i < 10; ++i)
        db.record_result(id, i, true, 1, 100, 1, false);
    db.set_last_index(id, 0);
    // Once every puzzle is tried, the stored 0 is used as it is.
    EXPECT_EQ(db.resume_index(id), 0);  // every puzzle tried
}

TEST_F(PuzzleStore, DeletingASetCascadesForEveryConnection) {
    {
        PuzzleDatabase db(path);
        const qint64 id = db.add_set("S", "", puzzle_list(3));
        db.record_result(id, 1, true, 1, 100, 1, false);
    }
    PuzzleDatabase fresh(path);
    fresh.delete_set(fresh.sets().at(0).id);
    EXPECT_EQ(count("SELECT COUNT(*) FROM puzzles"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM puzzle_results"), 0);
    fresh.close();
    fresh.close();  // a second close does nothing
    // After close, any query throws logic_error.
    EXPECT_THROW(fresh.sets(), std::logic_error);
}

// A file from before the last position was kept, holding two sets under
// former names, one of them also present under its current name.
void make_old_store(const QString& path) {
    // OPEN_CREATE builds the file from scratch with the old schema, which has no last_index
    // column.
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Set 1 exists only under a former name. Set 2 "mates" is the former name of set 3, which is
    // also present. Puzzle 22 sits at idx 2, which set 3 lacks.
    raw.exec(R"sql(
CREATE TABLE puzzle_sets (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, source_path TEXT,
  n_puzzles INTEGER NOT NULL DEFAULT 0, imported_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE puzzles (id INTEGER PRIMARY KEY AUTOINCREMENT, set_id INTEGER NOT NULL REFERENCES puzzle_sets(id)
  ON DELETE CASCADE, idx INTEGER NOT NULL, fen TEXT NOT NULL, solution TEXT NOT NULL DEFAULT '',
  stipulation TEXT NOT NULL DEFAULT '', comment TEXT NOT NULL DEFAULT '', UNIQUE (set_id, idx));
CREATE TABLE puzzle_results (id INTEGER PRIMARY KEY AUTOINCREMENT, puzzle_id INTEGER NOT NULL REFERENCES
  puzzles(id) ON DELETE CASCADE, solved INTEGER NOT NULL, attempts INTEGER NOT NULL, score INTEGER NOT NULL,
  seconds REAL NOT NULL DEFAULT 0, shown INTEGER NOT NULL DEFAULT 0, at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
INSERT INTO puzzle_sets (id, name, n_puzzles, imported_at) VALUES
  (1, '1001 Winning Chess Sacrifices & Combinations', 2, '2020-01-01 10:00:00'),
  (2, 'mates', 3, '2020-01-02 10:00:00'),
  (3, 'Mates in Increasing Difficulty', 2, '2021-05-05 10:00:00');
INSERT INTO puzzles (id, set_id, idx, fen, solution) VALUES
  (10, 1, 0, 'f', 'e2e4'), (11, 1, 1, 'f', 'e2e4'),
  (20, 2, 0, 'f', 'e2e4'), (21, 2, 1, 'f', 'e2e4'), (22, 2, 2, 'f', 'e2e4'),
  (30, 3, 0, 'f', 'e2e4'), (31, 3, 1, 'f', 'e2e4');
INSERT INTO puzzle_results (puzzle_id, solved, attempts, score, at) VALUES
  (10, 1, 1, 100, '2020-02-02 00:00:00'),
  (21, 1, 2, 60, '2020-03-03 00:00:00'), (22, 0, 1, 0, '2020-03-04 00:00:00'),
  (30, 1, 1, 100, '2021-06-06 00:00:00');
)sql");
}

// Opening adds last_index, renames set 1 in place and merges set 2 into set 3. Puzzle 21's result
// moves to set 3, giving 2 attempted, and puzzle 22's result is dropped. That leaves 4 puzzles and
// 3 results.
TEST_F(PuzzleStore, OpeningAnOldFileAddsTheLastPositionAndMergesRenamedSets) {
    make_old_store(path);
    PuzzleDatabase db(path);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pragma_table_info('puzzle_sets') WHERE name = 'last_index'"), 1);
    const auto rows = db.sets();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Mates in Increasing Difficulty");
    EXPECT_EQ(rows[0].id, 3);
    EXPECT_EQ(rows[0].attempted, 2);
    // A former name alone is renamed: same id, date, puzzles and results.
    EXPECT_EQ(rows[1].name, "Winning Sacrifices and Combinations");
    EXPECT_EQ(rows[1].id, 1);
    EXPECT_EQ(rows[1].imported_at, "2020-01-01 10:00:00");
    EXPECT_EQ(rows[1].attempted, 1);
    EXPECT_EQ(db.puzzles(1).size(), 2u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM puzzles"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM puzzle_results"), 3);
    db.close();
    // Opening again changes nothing more.
    PuzzleDatabase again(path);
    EXPECT_EQ(count("SELECT COUNT(*) FROM puzzle_results"), 3);
}

// With last_index already present and the former set at 2, the merged set takes the larger
// position, 2 rather than 0. The former set and its puzzles are gone.
TEST_F(PuzzleStore, MergeOfBothNamesKeepsEveryMatchingResultAndTheLargerPosition) {
    make_old_store(path);
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
        raw.exec("ALTER TABLE puzzle_sets ADD COLUMN last_index INTEGER NOT NULL DEFAULT 0");
        raw.exec("UPDATE puzzle_sets SET last_index = 2 WHERE id = 2");
    }
    PuzzleDatabase db(path);
    EXPECT_FALSE(db.has_set("mates"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM puzzle_sets"), 2);
    // Results of the former set's idx 1 moved (idx 2 has no puzzle in the current set).
    EXPECT_EQ(count("SELECT COUNT(*) FROM puzzle_results r JOIN puzzles p ON p.id = r.puzzle_id WHERE p.set_id = 3"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM puzzle_results WHERE at = '2020-03-03 00:00:00'"), 1);
    EXPECT_EQ(count("SELECT last_index FROM puzzle_sets WHERE id = 3"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM puzzles WHERE set_id = 2"), 0);
}

TEST_F(PuzzleStore, RatingTables) {
    PuzzleDatabase db(path);
    EXPECT_FALSE(db.rating_progress("romantic").has_value());
    // Saving twice under one slug replaces the row rather than adding one.
    db.save_rating_progress("romantic", "{\"a\": 1}");
    db.save_rating_progress("romantic", "{\"a\": 2}");
    EXPECT_EQ(db.rating_progress("romantic").value_or(""), "{\"a\": 2}");
    EXPECT_EQ(count("SELECT COUNT(*) FROM rating_progress"), 1);
    db.clear_rating_progress("romantic");
    EXPECT_FALSE(db.rating_progress("romantic").has_value());

    db.record_rating_run("romantic", "Romantic", 1800, 3, 40, 100, "first");
    db.record_rating_run("romantic", "Romantic", 2100, 3, 40, 90, "second");
    db.record_rating_run("modern", "Modern", 1500, 2, 20, 50, "");
    // Bests are keyed by slug, with the highest rating and the number of runs.
    const auto bests = db.rating_bests();
    ASSERT_EQ(bests.size(), 2u);
    EXPECT_DOUBLE_EQ(bests.at("romantic").best_rating, 2100);
    EXPECT_EQ(bests.at("romantic").runs, 2);
    // History is limited to the requested count and lists the newest run first, so the modern run
    // comes before "second".
    const auto history = db.rating_history(2);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].school_slug, "modern");
    EXPECT_EQ(history[1].detail, "second");
}

TEST(PuzzleStoreDefaults, LivesInTheUserDataFolderAndLoadsShippedSetsOnce) {
    // IsolatedDirs points the data and resource folders at scratch paths, so the default database
    // path lands under its root.
    QTemporaryDir resources;
    IsolatedDirs dirs(resources.path());
    QDir().mkpath(resources.filePath("chess_gui/data/puzzles"));
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(resources.filePath("chess_gui/data/puzzles/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    const QByteArray one = "[FEN \"" + START.toUtf8() + "\"]\n\n1. e4 *\n";
    write("Zeta.PGN", one);
    write("Alpha.pgn", one);
    write("games.pgn", "[Event \"x\"]\n\n1. e4 e5 *\n");
    write("notes.txt", one);
    EXPECT_EQ(puzzles::default_db_path(), QDir(dirs.root()).filePath("data/training.db"));
    PuzzleDatabase db;
    QStringList announced;
    // Only .pgn files are tried, with the extension matched in any case, and notes.txt is ignored.
    // Every tried name is announced, including "games". Only real puzzle sets are imported and
    // returned in name order.
    EXPECT_EQ(db.import_bundled_sets([&](const QString& n) { announced << n; }), QStringList({"Alpha", "Zeta"}));
    EXPECT_EQ(announced, QStringList({"Alpha", "Zeta", "games"}));
    // Sets already present are not imported again, so a second call returns nothing.
    EXPECT_TRUE(db.import_bundled_sets().isEmpty());
}

}  // namespace
