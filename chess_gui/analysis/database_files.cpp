/*
 * Renames SQLite database files together with their "-wal" and "-shm" side files, and finds or
 * builds a scratch database for a PGN file. rename_database first checkpoints the log through
 * SQLite, which must happen before any file moves. It then moves the main file and whichever side
 * files exist, and moves them back in reverse order if one move fails. scratch_database_path
 * builds a cache path from the PGN's path and modification time. open_scratch_database reuses a
 * valid database at that path, or imports the PGN into a new one and deletes it with its side
 * files again if the import throws or is cancelled.
 */
#include "chess_gui/analysis/database_files.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/paths.h"

namespace analysis {

namespace {

void remove_with_side_files(const QString& path) {
    // The return values are ignored, so a file that is already missing is not an error.
    QFile::remove(path);
    for (const QString& side : database_side_files(path)) QFile::remove(side);
}

}  // namespace

bool is_allowed_file_name(const QString& name) {
    for (QChar c : QStringLiteral("/\\:*?\"<>|"))
        if (name.contains(c)) return false;
    return true;
}

QStringList database_side_files(const QString& path) { return {path + "-wal", path + "-shm"}; }

void rename_database(const QString& from, const QString& to) {
    // All three targets are checked before anything changes, so a leftover side file beside the
    // target also blocks the rename.
    for (const QString& target : QStringList{to} + database_side_files(to))
        if (QFileInfo::exists(target)) throw ValueError(QFileInfo(target).fileName().toStdString());
    try {
        SQLite::Database db(from.toStdString(), SQLite::OPEN_READWRITE);
        // The connection closes when this block ends, so no handle stays open on the files that
        // are moved below.
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const std::exception& e) {
        throw DatabaseError(e.what());
    }
    QStringList moved_from, moved_to;
    const QStringList sources = QStringList{from} + database_side_files(from);
    const QStringList targets = QStringList{to} + database_side_files(to);
    for (int i = 0; i < sources.size(); ++i) {
        QFile file(sources[i]);
        // Index 0 is the main file, which must move; a side file that does not exist is skipped.
        if (i > 0 && !file.exists()) continue;
        if (!file.rename(targets[i])) {
            const std::string message = file.errorString().toStdString();
            // Earlier moves are undone newest first; failures of these moves back are ignored, and
            // the first error is the one thrown.
            for (int j = moved_from.size() - 1; j >= 0; --j) QFile::rename(moved_to[j], moved_from[j]);
            throw DatabaseError(message);
        }
        moved_from << sources[i];
        moved_to << targets[i];
    }
}

QString scratch_database_path(const QString& pgn_path) {
    const QFileInfo info(pgn_path);
    // A missing file uses 0 as its time, so its path still gives the same name on every call.
    const qint64 mtime = info.exists() ? info.lastModified().toSecsSinceEpoch() : 0;
    const QByteArray key = QCryptographicHash::hash((pgn_path + "|" + QString::number(mtime)).toUtf8(),
                                                    QCryptographicHash::Sha1)
                               .toHex()
                               .left(12);
    const QString folder = paths::cache_dir() + "/browse";
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder + "/marovant_browse_" + info.fileName() + "_" + QString::fromLatin1(key) + ".db";
}

ScratchDatabase open_scratch_database(const QString& pgn_path, const ProgressCallback& progress) {
    ScratchDatabase scratch;
    scratch.path = scratch_database_path(pgn_path);
    // A reused database returns with imported left false and an empty import result.
    if (QFileInfo::exists(scratch.path) && AnalysisDatabase::is_valid_database(scratch.path)) return scratch;
    // An invalid leftover is removed together with its side files so the import starts from a new
    // file.
    remove_with_side_files(scratch.path);
    try {
        AnalysisDatabase db(scratch.path);
        scratch.import = db.import_pgn_file(pgn_path, progress, ImportIds::file_numbers);
    } catch (...) {
        remove_with_side_files(scratch.path);
        throw;
    }
    // A cancelled import still returns imported as true with its partial result, but the file is
    // gone, so the next call imports again.
    if (scratch.import.cancelled) remove_with_side_files(scratch.path);
    scratch.imported = true;
    return scratch;
}

}  // namespace analysis
