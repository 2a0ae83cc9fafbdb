// The analysis database file: its tables and indexes, the connection settings,
// upgrades of files made by older versions, the validity check, a file that is
// gone or cannot be written, and two objects working on one file at once.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include <pwd.h>
#include <unistd.h>

#include <set>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/database_sql.h"
#include "database_support.h"
#include "failure_text.h"

using namespace analysis;
using dbtest::ScratchFolder;

namespace {

// The games table's columns in the exact order dbtest::column_names reports them for a new file;
// the check in the first test compares order too, so a new column must appear here at the position
// the schema gives it.
const std::vector<std::string> GAMES_COLUMNS{
    "id", "white", "black", "date", "event", "site", "eco", "opening", "result", "n_plies", "pgn_text",
    "is_analyzed", "engine_id", "engine_depth", "engine_multipv", "white_n_moves", "white_ome", "white_opening",
    "white_middle", "white_end", "white_me", "black_n_moves", "black_ome", "black_opening", "black_middle",
    "black_end", "black_me", "white_assessments", "black_assessments", "analyzed_at", "source",
    "measurement_schema_version", "dup_hash", "white_gsr_overall", "white_opening_knowledge",
    "white_analytical_skills", "black_gsr_overall", "black_opening_knowledge", "black_analytical_skills",
    "white_middle_calibrated", "white_end_calibrated", "black_middle_calibrated", "black_end_calibrated"};

// Kept in alphabetical order because catalogue returns a std::set, and the first test compares
// this vector with that set's sorted contents.
const std::vector<std::string> TABLES{"games", "moves", "players", "position_structures", "positions", "schema_meta"};

// Collects the names of every schema object of one type ("table" or "index") from sqlite_master,
// leaving out SQLite's own objects whose names start with "sqlite", such as the sqlite_sequence
// table that an AUTOINCREMENT column makes SQLite create. The set makes the result sorted and free
// of duplicates.
std::set<std::string> catalogue(SQLite::Database& db, const char* type) {
    SQLite::Statement st(db,
                         "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%'");
    // The type is bound as a parameter, so one prepared query serves both tables and indexes.
    st.bind(1, type);
    std::set<std::string> names;
    while (st.executeStep()) names.insert(st.getColumn(0).getString());
    return names;
}

// Every table's columns (as a set: older files hold added ones elsewhere) and
// the names of tables and indexes.
std::string schema_shape(SQLite::Database& db, bool ordered_columns) {
    // Builds one line per table, such as "players: aliases canonical_name elo_external id" when
    // sorted, then one "index name" line per index, so two files compare with a single string
    // equality.
    std::string out;
    for (const std::string& table : catalogue(db, "table")) {
        auto columns = dbtest::column_names(db, table);
        // Upgrades add columns at the end of a table, so an upgraded file's order can differ from
        // a new file's; sorting compares the sets of columns only.
        if (!ordered_columns) std::sort(columns.begin(), columns.end());
        out += table + ":";
        for (const auto& c : columns) out += " " + c;
        out += "\n";
    }
    for (const std::string& index : catalogue(db, "index")) out += "index " + index + "\n";
    return out;
}

}  // namespace

TEST(DatabaseSchema, ANewFileHasEveryTableColumnAndIndexAndTheConnectionSettings) {
    ScratchFolder dir;
    // The two folders do not exist yet: the constructor must create the missing parents as well as
    // the file.
    const QString path = dir.file("nested/folder/analysis.db");
    AnalysisDatabase db(path);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(dbtest::column_names(db.conn(), "games"), GAMES_COLUMNS);
    const auto tables = catalogue(db.conn(), "table");
    EXPECT_EQ(std::vector<std::string>(tables.begin(), tables.end()), TABLES);
    EXPECT_EQ(catalogue(db.conn(), "index"),
              (std::set<std::string>{"idx_games_white", "idx_games_black", "idx_games_eco", "idx_games_date",
                                     "idx_games_engine", "idx_games_event", "idx_games_result", "idx_games_dup_hash",
                                     "idx_moves_game", "idx_moves_assessment", "idx_moves_phase",
                                     "idx_players_canonical", "idx_positions_zobrist", "idx_structures_hash",
                                     "idx_games_is_analyzed", "idx_games_n_plies", "idx_games_white_gsr",
                                     "idx_games_black_gsr", "idx_games_engine_multipv", "idx_games_id",
                                     "idx_games_white_ome", "idx_games_black_ome", "idx_moves_game_side"}));
    EXPECT_EQ(dbtest::column_names(db.conn(), "moves").back(), "legal_moves_json");
    EXPECT_EQ(dbtest::column_names(db.conn(), "players"),
              (std::vector<std::string>{"id", "canonical_name", "aliases", "elo_external"}));
    // A new file carries version 1, and the next check shows it is schema_meta's only row.
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT value FROM schema_meta WHERE key = 'version'"), "1");
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT COUNT(*) FROM schema_meta"), "1");
    EXPECT_EQ(dbtest::text_of(db.conn(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(dbtest::text_of(db.conn(), "PRAGMA foreign_keys"), "1");
    // SQLite reports synchronous as a number, and 1 is NORMAL.
    EXPECT_EQ(dbtest::text_of(db.conn(), "PRAGMA synchronous"), "1");  // NORMAL
    // SQLite's built-in lower() folds ASCII letters only, so this expectation holds only if the
    // connection supplies a lower() that also folds letters such as Ö and Ç.
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT lower('ÖSTBERG Ça')"), "östberg ça");
    // With AUTOINCREMENT, SQLite never hands out a deleted game's id again.
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT sql FROM sqlite_master WHERE name = 'games'").find("AUTOINCREMENT") !=
                  std::string::npos,
              true);
}

TEST(DatabaseSchema, OpeningAgainChangesNothing) {
    ScratchFolder dir;
    const QString path = dir.file("analysis.db");
    std::string first;
    {
        AnalysisDatabase db(path);
        db.insert_measurement(dbtest::analysed_game(dbtest::SCHOLARS_MATE));
        // Columns are compared in stored order here, so even a reordering of columns by a second
        // run would fail the test.
        first = schema_shape(db.conn(), true);
    }
    AnalysisDatabase::create_database(path);  // runs every step again
    AnalysisDatabase again(path);
    // Running every creation step a second time must leave tables, columns, indexes and the stored
    // game as they were.
    EXPECT_EQ(schema_shape(again.conn(), true), first);
    EXPECT_EQ(again.count_games(), 1);
    // A rerun must not add a second version row.
    EXPECT_EQ(dbtest::text_of(again.conn(), "SELECT COUNT(*) FROM schema_meta"), "1");
}

TEST(DatabaseSchema, CloseTwiceAndUseAfterCloseGiveNoCrash) {
    ScratchFolder dir;
    AnalysisDatabase db(dir.file("analysis.db"));
    db.close();
    // A second close must be harmless, and any later use must fail with DatabaseError rather than
    // touch a closed connection.
    db.close();
    EXPECT_FALSE(db.is_open());
    EXPECT_THROW(db.count_games(), DatabaseError);
}

// Files made by each older version: opened once, they have a new file's
// columns, keep their game, and hold the current bucket names and no 0 for a
// capped rating.
class DatabaseUpgrade : public ::testing::TestWithParam<const char*> {};

// Each older file is first compared with a new file's shape; a new file is made in the same
// scratch folder to supply that shape.
TEST_P(DatabaseUpgrade, AnOlderFileIsBroughtUpToDateAndKeepsItsGame) {
    ScratchFolder dir;
    const QString path = dir.file("old.db");
    dbtest::load_fixture(path, GetParam());
    std::string fresh_shape;
    {
        AnalysisDatabase fresh(dir.file("fresh.db"));
        // Columns are sorted because an upgraded file holds its added columns after the older
        // ones.
        fresh_shape = schema_shape(fresh.conn(), false);
    }
    AnalysisDatabase db(path);
    EXPECT_EQ(schema_shape(db.conn(), false), fresh_shape);
    // The upgrade creates the positions table but leaves it empty.
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT COUNT(*) FROM positions"), "0");

    const Measurement m = db.get_game(1);
    EXPECT_EQ(m.white, "Morphy");
    EXPECT_EQ(m.date, "1858-?\?-?\?");
    EXPECT_EQ(m.opening, "Philidor");
    ASSERT_EQ(m.plies.size(), 2u);
    // The old bucket name "Surrender" comes back as "Very Bad", in the moves table as well as in
    // the measurement.
    EXPECT_EQ(m.plies[1].assessment, "Very Bad");
    EXPECT_EQ(m.plies[1].played_san, "e5");
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT assessment FROM moves WHERE ply = 2"), "Very Bad");
    // Counts under both names are added up, not left as two equal keys.
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT white_assessments FROM games"),
              R"({"Best": 1, "Intriguing": 0, "Shaky": 0, "Fumble": 0, "Bad": 0, "Very Bad": 3})");
    // The typed counts read back from the upgraded JSON must agree with it: 3 for White and 1 for
    // Black.
    EXPECT_EQ(m.white_measurement.assessment_counts.count("Very Bad"), 3);
    EXPECT_EQ(m.black_measurement.assessment_counts.count("Very Bad"), 1);
    EXPECT_FALSE(m.white_measurement.assessment_counts.contains("Surrender"));
    // A capped rating stored as 0 is no rating.
    for (const char* column : {"white_middle_calibrated", "white_end_calibrated", "black_middle_calibrated"}) {
        const std::string value = dbtest::text_of(db.conn(), std::string("SELECT ") + column + " FROM games");
        EXPECT_TRUE(value == "<null>" || value == "2800.0") << column << " " << value;
    }
    EXPECT_EQ(dbtest::text_of(db.conn(), "SELECT COUNT(*) FROM games WHERE white_end_calibrated = 0 OR "
                                         "black_middle_calibrated = 0"),
              "0");
    // Every query names its columns, wherever an older file keeps them.
    EXPECT_EQ(db.list_games().at(0).white, "Morphy");
    // Queries that name their columns must also work on files whose columns sit in another order.
    EXPECT_EQ(db.reindex_all_positions().skipped, 0);
}

// Each fixture is a file as an older version wrote it; every one runs the whole test above on its
// own scratch folder.
INSTANTIATE_TEST_SUITE_P(OlderFiles, DatabaseUpgrade,
                         ::testing::Values("db_before_player_elo.sql", "db_before_index_tables.sql",
                                           "db_before_dup_hash.sql", "db_before_capped_ratings.sql",
                                           "db_pgn_text_last.sql"));

// Games stored before imports named openings get the reference's code and name
// on the next opening, once: a code cleared afterwards stays cleared. The step
// waits while the opening table cannot be read, rather than count as done.
TEST(DatabaseUpgrade, StoredGamesWithoutACodeAreNamedOnceWhenTheTableCanBeRead) {
    // The opening reference starts out unreadable, so the first open has to leave the naming step
    // undone.
    dbtest::OpeningTable table(false);
    ScratchFolder dir;
    const QString path = dir.file("older.db");
    const QString pgn = dir.file("games.pgn");
    // Three games: the first and third have no ECO tag, the second has A00.
    dbtest::write_file(pgn, "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n\n[ECO \"A00\"]\n\n1. d4 Nf6 *\n\n"
                            "1. d4 Nf6 2. c4 g6 3. Nc3 d5 *\n");
    auto column = [&](AnalysisDatabase& db, const char* sql) { return dbtest::text_of(db.conn(), sql); };
    // One "eco:opening" pair per game in id order, joined by "|"; an empty code or name leaves
    // nothing between the separators.
    const char* const codes = "SELECT group_concat(eco || ':' || opening, '|') FROM (SELECT * FROM games ORDER BY id)";
    const char* const applied = "SELECT COUNT(*) FROM schema_meta WHERE key = 'openings_named'";
    {
        AnalysisDatabase db(path);
        db.import_pgn_file(pgn);
        // Nothing is named while the table cannot be read; the second game keeps its tag's A00 and
        // still has no name.
        EXPECT_EQ(column(db, codes), ":|A00:|:");
        // No mark is written, so the next open tries the step again.
        EXPECT_EQ(column(db, applied), "0");
    }
    table.set_present(true);
    // Clears what this process remembers about the file's finished steps, so the next open checks
    // the schema again.
    db::schema_marks::forget(path);  // as in the next run of the program
    {
        AnalysisDatabase db(path);
        // Only the games without a code are named; A00 is left as it was.
        EXPECT_EQ(column(db, codes), "C70:Ruy Lopez, Morphy defence|A00:|D80:Gr\u00FCnfeld defence");
        EXPECT_EQ(column(db, applied), "1");
        // Clears the first game's code after naming has been marked as done.
        db.update_game_metadata(1, {{"eco", ""}});
    }
    db::schema_marks::forget(path);
    AnalysisDatabase again(path);
    // The mark keeps the step from running again: the cleared code stays empty, while the name
    // given earlier remains.
    EXPECT_EQ(column(again, codes), ":Ruy Lopez, Morphy defence|A00:|D80:Gr\u00FCnfeld defence");
}

TEST(DatabaseUpgrade, CappedRatingsOfTheLastColumnsReadBackAsStored) {
    ScratchFolder dir;
    const QString path = dir.file("old.db");
    dbtest::load_fixture(path, "db_pgn_text_last.sql");
    AnalysisDatabase db(path);
    // This fixture keeps its columns in another order, so every value must be read by column name
    // to come back right.
    const Measurement m = db.get_game(1);
    EXPECT_EQ(m.white_measurement.gsr_overall, 2900.0);
    EXPECT_EQ(m.white_measurement.middle_calibrated, 2800.0);
    // A capped rating with no value reads back as 0.0 in the measurement.
    EXPECT_EQ(m.white_measurement.end_calibrated, 0.0);
    EXPECT_EQ(m.black_measurement.end_calibrated, 1500.0);
    EXPECT_EQ(db.get_pgn(1).value_or(""), "[White \"Morphy\"]\n[Black \"Duke Karl\"]\n\n1. e4 e5 1-0");
}

TEST(DatabaseValidity, OnlyAnExistingDatabaseWithGamesIsValidAndTheCheckChangesNothing) {
    ScratchFolder dir;
    const QString missing = dir.file("missing.db");
    // Checking a missing file must neither create it nor leave a -wal file beside it.
    EXPECT_FALSE(AnalysisDatabase::is_valid_database(missing));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(QFileInfo::exists(missing + "-wal"));

    const QString text = dir.file("notes.db");
    dbtest::write_file(text, "[Event \"not a database\"]\n");
    EXPECT_FALSE(AnalysisDatabase::is_valid_database(text));
    // A text file is rejected and left byte for byte unchanged.
    EXPECT_EQ(dbtest::read_file(text), "[Event \"not a database\"]\n");

    const QString damaged = dir.file("damaged.db");
    // SQLite's 16-byte header string followed by junk: a file that looks like a database at first
    // but cannot be read as one.
    dbtest::write_file(damaged, std::string("SQLite format 3\0", 16) + std::string(200, '\x7f'));
    EXPECT_FALSE(AnalysisDatabase::is_valid_database(damaged));

    const QString other = dir.file("other.db");
    // A real SQLite database that has no games table is still not valid.
    dbtest::raw(other).exec("CREATE TABLE notes (text TEXT)");
    EXPECT_FALSE(AnalysisDatabase::is_valid_database(other));
    // An empty name gives the scratch folder itself, which is not a file.
    EXPECT_FALSE(AnalysisDatabase::is_valid_database(dir.file("")));  // a folder

    const QString old = dir.file("old.db");
    dbtest::load_fixture(old, "db_before_player_elo.sql");
    EXPECT_TRUE(AnalysisDatabase::is_valid_database(old));
    auto conn = dbtest::raw(old);
    // The check opened an older file without upgrading it: players keeps 3 columns and positions
    // is still missing.
    EXPECT_EQ(dbtest::column_names(conn, "players").size(), 3u);  // no upgrade ran
    EXPECT_FALSE(conn.tableExists("positions"));
}

TEST(DatabaseValidity, APathThatCannotBeAFileFailsTheConstructor) {
    ScratchFolder dir;
    const QString file = dir.file("plain.txt");
    dbtest::write_file(file, "text");
    // A regular file cannot be a parent folder, so neither the constructor nor create_database can
    // make a file below it.
    EXPECT_THROW(AnalysisDatabase(file + "/analysis.db"), DatabaseError);
    EXPECT_THROW(AnalysisDatabase::create_database(file + "/sub/analysis.db"), DatabaseError);
    // An existing file that is not a database is refused, and the next check shows it is left
    // untouched.
    EXPECT_THROW(AnalysisDatabase{file}, DatabaseError);  // not a database
    EXPECT_EQ(dbtest::read_file(file), "text");
}

// --- A file that is gone, a file that cannot be written -----------------------------------

TEST(DatabaseOpening, AnOpenThatRefusesAMissingFileMakesNothing) {
    ScratchFolder dir;
    const QString path = dir.file("sub/games.db");
    // failure_of gives "ErrorType: message" for what the code throws.
    EXPECT_EQ(failure_of([&] { AnalysisDatabase db(path, MissingFile::Refuse); }),
              "FileNotFoundError: The database file " + path.toStdString() + " no longer exists.");
    // Refusing must happen before any parent folder is made.
    EXPECT_FALSE(QFileInfo::exists(dir.file("sub")));
    {
        AnalysisDatabase made(path);  // the places that create databases still do
        made.insert_measurement(dbtest::analysed_game({"e4"}));
    }
    // Once the file exists, the same refusing open works normally.
    EXPECT_EQ(AnalysisDatabase(path, MissingFile::Refuse).count_games(), 1);
}

TEST(DatabaseReadOnly, AConnectionThatCanOnlyReadIsRefusedBeforeItRunsAnything) {
    ScratchFolder dir;
    const QString path = dir.file("games.db");
    AnalysisDatabase::create_database(path);
    // db::connect must reject a connection opened only for reading, with the same message the
    // constructor gives.
    EXPECT_EQ(failure_of([&] { db::connect(path, SQLite::OPEN_READONLY); }),
              "DatabaseError: The database file " + path.toStdString() + " is read-only.");
}

TEST(DatabaseReadOnly, TheValidityCheckReadsAFileItMayNotWriteAndOneInAFolderItMayNotWrite) {
    ScratchFolder dir;
    // Characters a URI must escape, so the immutable open is given the real file.
    const QString path = dir.file("my #1 games?.db");
    AnalysisDatabase(path).insert_measurement(dbtest::analysed_game({"e4"}));
    struct Case {
        bool file_writable, folder_writable;
        int flags;
        bool immutable;
    };
    // Only when both file and folder are writable is the check a normal read-write open; otherwise
    // it is a read-only URI open with immutable=1, which lets SQLite read without locks or side
    // files.
    const Case cases[] = {
        {true, true, SQLite::OPEN_READWRITE, false},
        {false, true, SQLite::OPEN_READONLY | SQLite::OPEN_URI, true},
        {true, false, SQLite::OPEN_READONLY | SQLite::OPEN_URI, true},
        {false, false, SQLite::OPEN_READONLY | SQLite::OPEN_URI, true},
    };
    for (const Case& c : cases) {
        // A label such as "10" (file writable, folder not) for the failure messages.
        const std::string what = std::to_string(c.file_writable) + std::to_string(c.folder_writable);
        const db::InspectionOpen open = db::inspection_open(path, c.file_writable, c.folder_writable);
        EXPECT_EQ(open.flags, c.flags) << what;
        EXPECT_EQ(open.name.find("immutable=1") != std::string::npos, c.immutable) << what;
        SQLite::Database opened(open.name, open.flags);
        // Finding the one stored game shows the name and flags reached the real file.
        EXPECT_EQ(dbtest::text_of(opened, "SELECT COUNT(*) FROM games"), "1") << what;
    }
}

namespace {

// Sets a file's or folder's permissions for the scope of a test, and back.
class Permissions {
public:
    // Records the current permissions before applying the new ones, so the destructor can restore
    // them even when an expectation fails and the scratch folder can then be removed.
    Permissions(const QString& path, QFile::Permissions during)
        : path_(path), before_(QFile::permissions(path)) {
        QFile::setPermissions(path, during);
    }
    ~Permissions() { QFile::setPermissions(path_, before_); }

private:
    QString path_;
    QFile::Permissions before_;
};

// Read for owner, group and others, with no write bit at all.
constexpr QFile::Permissions READ_ONLY_FILE = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
// A folder also needs the execute bits so its files can be reached, while the missing write bits
// stop any new file, such as -wal or -shm, from being created there.
constexpr QFile::Permissions READ_ONLY_FOLDER = READ_ONLY_FILE | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

}  // namespace

// Run by a user who is not root (root writes any file; the next test runs this
// one as such a user).
TEST(DatabaseReadOnly, AFileThisUserCannotWriteIsValidAndItsOpenSaysItIsReadOnly) {
    // Root ignores permission bits, so running this as root would prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    ScratchFolder dir;
    const QString path = dir.file("games.db");
    AnalysisDatabase(path).insert_measurement(dbtest::analysed_game({"e4"}));
    const std::string read_only = "DatabaseError: The database file " + path.toStdString() + " is read-only.";
    {
        // The file alone is read-only: the check still passes, but a real open is refused.
        const Permissions file(path, READ_ONLY_FILE);
        EXPECT_TRUE(AnalysisDatabase::is_valid_database(path));
        EXPECT_EQ(failure_of([&] { AnalysisDatabase db(path); }), read_only);
    }
    // Neither left the log's side files behind, which a file closed cleanly
    // does not have, and which SQLite cannot make in a read-only folder.
    for (const QString& side : {path + "-wal", path + "-shm"})
        EXPECT_FALSE(QFileInfo::exists(side)) << side.toStdString();
    {
        // Only the folder is read-only; the file's own permissions came back when the previous
        // scope ended.
        const Permissions folder(QFileInfo(path).absolutePath(), READ_ONLY_FOLDER);
        EXPECT_TRUE(AnalysisDatabase::is_valid_database(path));
        EXPECT_EQ(failure_of([&] { AnalysisDatabase db(path); }), read_only);
    }
    // With every permission restored, the file opens and still holds its game.
    EXPECT_EQ(AnalysisDatabase(path).count_games(), 1);
}

TEST(DatabaseReadOnly, TheFileThisUserCannotWriteAsAnotherUserWhenRunAsRoot) {
    // As root, this test runs the one above as the user nobody, in a child process.
    if (::geteuid() != 0) GTEST_SKIP() << "the test above runs as this user";
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    const passwd* nobody = ::getpwnam("nobody");
    if (setpriv.isEmpty() || !nobody) GTEST_SKIP() << "no setpriv or no user nobody to run the test as";
    // The other user's scratch folders go into a folder of its own.
    QTemporaryDir tmp;
    // The child, running as nobody, must be able to create its scratch folders here.
    ASSERT_EQ(::chown(QFile::encodeName(tmp.path()).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Setting the real and effective ids and clearing the supplementary groups drops every
    // privilege root has; the child is this same test program, filtered to the test above.
    child.start(setpriv, {QString("--reuid=%1").arg(nobody->pw_uid), QString("--regid=%1").arg(nobody->pw_gid),
                          "--clear-groups", "--", QCoreApplication::applicationFilePath(),
                          "--gtest_filter=DatabaseReadOnly.AFileThisUserCannotWrite*"});
    // Waits at most 120 seconds for the child.
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    // Where that user may not run this program (or no user may be switched to), there is nothing to learn.
    if (!output.contains("[==========] Running")) GTEST_SKIP() << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The child must pass its one test without skipping, which also shows that it did not run as
    // root.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.") && !output.contains("SKIPPED")) << output.toStdString();
}

TEST(DatabaseConcurrency, TwoObjectsOnOneFileWriteAndReadAtOnce) {
    ScratchFolder dir;
    const QString path = dir.file("shared.db");
    AnalysisDatabase a(path);
    AnalysisDatabase b(path);
    const GameId first = a.insert_measurement(dbtest::analysed_game(dbtest::SCHOLARS_MATE));
    {
        // b is in the middle of a read while a writes.
        SQLite::Statement reading(b.conn(), "SELECT id FROM games");
        // The statement keeps b's read open while a writes.
        ASSERT_TRUE(reading.executeStep());
        // With the file in WAL mode, a can commit while b is still reading.
        a.insert_measurement(dbtest::analysed_game({"c4"}));
        EXPECT_EQ(a.count_games(), 2);
    }
    // Once the reading statement is gone, b writes and a changes b's new game; each object sees
    // the other's changes.
    const GameId third = b.insert_measurement(dbtest::analysed_game({"d4", "d5"}));
    a.update_game_metadata(third, {{"event", "Casual"}});
    EXPECT_EQ(b.get_game(third).event, "Casual");
    EXPECT_EQ(b.get_game(first).n_plies, 7);
    EXPECT_EQ(a.count_games(), 3);
}
