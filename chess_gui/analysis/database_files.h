#pragma once
// Database files as whole files: renaming one with its side files, and the
// scratch databases that let a PGN file be browsed without importing it into
// the user's own database.
#include <QString>

#include "chess_gui/analysis/database.h"

namespace analysis {

// True when the name holds none of / \ : * ? " < > |.
bool is_allowed_file_name(const QString& name);

// The "-wal" and "-shm" files of a database path.
QStringList database_side_files(const QString& path);

// Renames a database and its side files. The write-ahead log is folded into
// the main file first, so nothing committed lives only in a side file.
// ValueError naming the file when the target or one of its side files exists;
// DatabaseError with the system's message when a rename fails (the files then
// stand as they were).
void rename_database(const QString& from, const QString& to);

// The scratch database of a PGN file: in the per-user cache folder's
// "browse" subfolder, "marovant_browse_" + file name + "_" + the first 12 hex
// digits of SHA-1(path + "|" + modification time in seconds) + ".db". A
// changed file gets a new one.
QString scratch_database_path(const QString& pgn_path);

struct ScratchDatabase {
    QString path;
    bool imported = false;    // false: an earlier import was reused
    PgnImportResult import;   // when imported
};
// The scratch database of the file, imported when there is no valid one yet.
// A failed import leaves no file behind (the error is rethrown), nor does a
// cancelled one, so that the next browse imports the whole file.
ScratchDatabase open_scratch_database(const QString& pgn_path, const ProgressCallback& progress = {});

}  // namespace analysis
