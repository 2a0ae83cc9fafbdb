#include "chess_gui/sqlite_connection.h"

#include <QFile>

#include <sqlite3.h>

namespace sqlite_connection {
namespace {

// SQLite's own lower() folds ASCII only; names and events are often not ASCII.
void unicode_lower(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray lowered = QString::fromUtf8(text, sqlite3_value_bytes(argv[0])).toLower().toUtf8();
    sqlite3_result_text(context, lowered.constData(), lowered.size(), SQLITE_TRANSIENT);
}

}  // namespace

SQLite::Database open(const QString& path) {
    SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                        BUSY_TIMEOUT_MS);
    db.exec("PRAGMA foreign_keys = ON");
    // journal_mode answers with a row; a file on a medium without WAL support keeps its mode.
    db.execAndGet("PRAGMA journal_mode = WAL");
    db.exec("PRAGMA synchronous = NORMAL");
    db.createFunction("lower", 1, true, nullptr, &unicode_lower, nullptr, nullptr, nullptr);
    return db;
}

}  // namespace sqlite_connection
