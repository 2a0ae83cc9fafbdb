/*
 * Provides helpers for the database tests: temporary folders, a redirected resource root for the
 * opening table, a hand-built analysed game, and direct file and SQLite access that bypasses the
 * code under test. ScratchFolder and OpeningTable each own a QTemporaryDir, and their files and
 * roots last only as long as that object. OpeningTable changes the process-wide test root through
 * paths and calls eco::forget_table after each change. The remaining functions keep no state;
 * load_fixture reads its SQL through read_file and runs it on a connection from raw.
 */
#include "database_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include "chess_gui/eco.h"
#include "chess_gui/paths.h"

namespace dbtest {

using namespace analysis;

// An invalid temporary directory is recorded as a test failure without stopping the constructor,
// so later paths from file() may lead nowhere.
ScratchFolder::ScratchFolder() { EXPECT_TRUE(dir_.isValid()); }

QString ScratchFolder::file(const QString& name) const { return dir_.filePath(name); }

OpeningTable::OpeningTable(bool present) { set_present(present); }

OpeningTable::~OpeningTable() {
    // One empty directory shared by every OpeningTable for the whole process; pointing the root at
    // it before root_ is destroyed leaves later tests without a table instead of with a path that
    // is about to be deleted.
    static QTemporaryDir without_table;
    paths::set_test_root(without_table.path());
    eco::forget_table();
}

void OpeningTable::set_present(bool present) {
    // With present true, the source tree's reference fixtures folder is passed as the second root;
    // with false, an empty QString is passed, so the resource folder has no table.
    paths::set_test_root(root_.path(), present ? QStringLiteral(MAROVANT_SOURCE_DIR "/tests/chess_gui/fixtures/reference")
                                               : QString());
    // Called after every root change so that no table read from the previous root is used
    // afterwards.
    eco::forget_table();
}

Measurement analysed_game(const std::vector<std::string>& sans, const std::string& white, const std::string& black) {
    static const char* phases[] = {"Opening", "Opening", "Middle", "Middle", "End", "Play"};
    static const char* buckets[] = {"Best", "Intriguing", "Shaky", "Fumble", "Bad", "Very Bad"};
    Measurement m;
    m.white = white;
    m.black = black;
    m.date = "1851-06-21";
    m.event = "London casual";
    m.site = "London";
    m.eco = "C33";
    m.opening = "King's Gambit";
    m.result = "1-0";
    m.engine_id = "Marovant v37";
    m.engine_depth = 12;
    m.engine_multipv = 2;
    for (std::size_t i = 0; i < sans.size(); ++i) {
        PlyMeasurement p;
        p.ply = static_cast<int>(i + 1);
        p.side = i % 2 ? "black" : "white";
        p.played_san = sans[i];
        p.best_san = sans[i];
        p.phase = phases[i % 6];
        if (p.phase != "Play") {
            p.assessment = buckets[i % 6];
            p.played_eval_pawns = 0.25 * static_cast<double>(i);
            p.best_eval_pawns = p.played_eval_pawns + 0.1 * static_cast<double>(i % 6);
            p.eval_loss_pawns = p.best_eval_pawns - p.played_eval_pawns;
            p.strength = 3800.0 - 311.5 * static_cast<double>(i % 6);
        }
        m.plies.push_back(p);
    }
    // The guard is needed because sans[0] is read. Only the first ply gets snapshots: one with a
    // centipawn score, one with a mate score of -3 and a pawn value of -424, and one with no
    // score.
    if (!m.plies.empty())
        m.plies[0].legal_moves = {{"e2e4", sans[0], 35, std::nullopt, 0.35},
                                  {"g1f3", "Nf3", std::nullopt, -3, -424.0},
                                  {"d2d4", "d4", std::nullopt, std::nullopt, 0.0}};
    m.n_plies = static_cast<int>(m.plies.size());
    // Both player measurements are built from the finished plies, so these calls must come after
    // the loop.
    m.white_measurement = build_player_measurement(m.plies, "white", m.white);
    m.black_measurement = build_player_measurement(m.plies, "black", m.black);
    m.analyzed_at = "2026-01-05T10:20:30+00:00";
    m.source = "engine";
    return m;
}

void write_file(const QString& path, const std::string& bytes) {
    QFile f(path);
    // ASSERT_TRUE in a void helper returns only from this helper on failure; the calling test
    // keeps running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    write_file(path, bytes.toStdString());
    return path;
}

std::string read_file(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives an empty string, which load_fixture reports as a failure.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

SQLite::Database raw(const QString& path) {
    // Opens the file read-write, creating it if needed, with a 5000 ms busy timeout.
    return SQLite::Database(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 5000);
}

void load_fixture(const QString& path, const QString& fixture_name) {
    const std::string sql = read_file(QStringLiteral(MAROVANT_FIXTURES "/") + fixture_name);
    ASSERT_FALSE(sql.empty()) << fixture_name.toStdString();
    // The whole fixture runs as one transaction on a temporary connection that closes at the end
    // of the statement.
    raw(path).exec("BEGIN;\n" + sql + "\nCOMMIT;");
}

std::vector<std::string> column_names(SQLite::Database& db, const std::string& table) {
    SQLite::Statement st(db, "SELECT name FROM pragma_table_info(?)");
    st.bind(1, table);
    std::vector<std::string> names;
    while (st.executeStep()) names.push_back(st.getColumn(0).getString());
    return names;
}

std::string text_of(SQLite::Database& db, const std::string& sql) {
    SQLite::Statement st(db, sql);
    // No row and a NULL first column both return "<null>", so a caller cannot tell the two apart.
    if (!st.executeStep() || st.getColumn(0).isNull()) return "<null>";
    return st.getColumn(0).getString();
}

std::vector<GameId> ids_of(const std::vector<GameSummary>& games) {
    std::vector<GameId> ids;
    for (const GameSummary& g : games) ids.push_back(g.game_id);
    return ids;
}

}  // namespace dbtest
