/*
 * Keeps the recent-file list as a string list under one settings key and rewrites it whole on each
 * change.
 */
#include "chess_gui/recent_files.h"

#include "chess_gui/paths.h"

namespace recent_files {

namespace {
const QString kKey = QStringLiteral("files/recent_pgn");

void store(const QStringList& files) { paths::open_settings()->setValue(kKey, files); }
}  // namespace

QStringList list() { return paths::settings_list(*paths::open_settings(), kKey); }

void add(const QString& path) {
    if (path.isEmpty()) return;
    // Any earlier entry for the path is removed first, so adding it again moves it to the front,
    // and mid() then cuts the list to kKept.
    QStringList files = paths::without_path(list(), path);
    files.prepend(paths::absolute(path));
    store(files.mid(0, kKept));
}

void remove(const QString& path) { store(paths::without_path(list(), path)); }

void clear() { paths::open_settings()->remove(kKey); }

}  // namespace recent_files
