#pragma once
// Opening an SQLite file the way every store of the GUI does: foreign keys
// enforced, write-ahead logging, a busy timeout (several windows hold
// connections on one file at once), synchronous=NORMAL and a lower() that
// knows letters beyond ASCII. A connection is used only by the thread that
// opened it.
#include <QString>

#include <SQLiteCpp/Database.h>

namespace sqlite_connection {

inline constexpr int BUSY_TIMEOUT_MS = 5000;

// Opens (creating when missing) the file and applies the settings above.
// Throws SQLite::Exception with the database's message when it cannot.
SQLite::Database open(const QString& path);

}  // namespace sqlite_connection
