#pragma once
// Shared by the database tests: scratch folders, analysed games made by hand,
// PGN files and raw looks into a database file.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/measurements.h"

namespace dbtest {

class ScratchFolder {
public:
    ScratchFolder();
    // A path inside the folder.
    QString file(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// The opening reference's small fixture table as the resource folder, or, with
// `present` false, a resource folder without one. The tests after it read no
// table, as the tests that never set one.
class OpeningTable {
public:
    explicit OpeningTable(bool present = true);
    ~OpeningTable();
    void set_present(bool present);
    QString root() const { return root_.path(); }

private:
    QTemporaryDir root_;
};

// An analysed game of the given moves: strengths, buckets and phases vary by
// ply, the first ply carries line snapshots (one with a mate), and the players'
// ratings are built from the plies.
analysis::Measurement analysed_game(const std::vector<std::string>& sans, const std::string& white = "Anderssen",
                                    const std::string& black = "Kieseritzky");
inline const std::vector<std::string> SCHOLARS_MATE{"e4", "e5", "Qh5", "Nc6", "Bc4", "Nf6", "Qxf7#"};

void write_file(const QString& path, const std::string& bytes);
// Writes the file `name` in `dir` and returns its path.
QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);
std::string read_file(const QString& path);

// A raw connection that sees the file as it is, without the object's settings.
SQLite::Database raw(const QString& path);
// A database file made by running a fixture's SQL.
void load_fixture(const QString& path, const QString& fixture_name);
std::vector<std::string> column_names(SQLite::Database& db, const std::string& table);
std::string text_of(SQLite::Database& db, const std::string& sql);

// The ids of a list, in its order.
std::vector<analysis::GameId> ids_of(const std::vector<analysis::GameSummary>& games);

}  // namespace dbtest
