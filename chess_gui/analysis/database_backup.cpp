// Backing up a database into a new file and restoring one from a backup, both
// through SQLite's online backup, so other connections to the file stay sound.
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <SQLiteCpp/Backup.h>
#include <sqlite3.h>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/database_sql.h"

namespace analysis {

namespace {

bool same_file(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    if (fa.absoluteFilePath() == fb.absoluteFilePath()) return true;
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

// Copies every page; a step that finds the source busy is tried again until
// the busy timeout has passed.
void copy_pages(SQLite::Database& destination, SQLite::Database& source) {
    SQLite::Backup backup(destination, source);
    const QDeadlineTimer deadline(db::BUSY_TIMEOUT_MS);
    for (;;) {
        const int rc = backup.executeStep(-1);
        if (rc == SQLITE_DONE) return;
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !deadline.hasExpired()) {
            QThread::msleep(10);
            continue;
        }
        if (rc != SQLITE_OK) throw DatabaseError(std::string("Backup failed: ") + sqlite3_errstr(rc));
    }
}

}  // namespace

void AnalysisDatabase::backup(const QString& destination) {
    if (same_file(destination, path_))
        throw ValueError("Cannot back up a database onto itself: " + destination.toStdString());
    const QString folder = QFileInfo(destination).absolutePath();
    if (!QDir().mkpath(folder)) throw DatabaseError("Cannot create folder " + folder.toStdString());
    db::guarded([&] {
        SQLite::Database target(destination.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                db::BUSY_TIMEOUT_MS);
        copy_pages(target, db());
    });
}

void AnalysisDatabase::restore(const QString& source) {
    if (!QFileInfo::exists(source)) throw FileNotFoundError("Backup not found: " + source.toStdString());
    if (same_file(source, path_)) throw ValueError("Cannot restore a database from itself: " + source.toStdString());
    if (!is_valid_database(source)) throw ValueError("Not a valid database: " + source.toStdString());
    db::guarded([&] {
        // Read-write without OPEN_CREATE, so the backup's own journal files go
        // when it closes.
        SQLite::Database backup_file(source.toStdString(), SQLite::OPEN_READWRITE, db::BUSY_TIMEOUT_MS);
        copy_pages(db(), backup_file);
        db().exec("PRAGMA journal_mode = WAL");
    });
    // The restored contents may be of an older version: the next open upgrades
    // them (this object, like a reopened one, does not).
    db::schema_marks::forget(path_);
}

}  // namespace analysis
