#pragma once
// The File menu's recent PGN files: the last ten opened or saved, most recent
// first, kept in the settings store.
#include <QString>
#include <QStringList>

namespace recent_files {

constexpr int kKept = 10;

QStringList list();
// `path`, made absolute, goes to the front; a file is listed once, and the
// oldest beyond kKept go.
void add(const QString& path);
void remove(const QString& path);
void clear();

}  // namespace recent_files
