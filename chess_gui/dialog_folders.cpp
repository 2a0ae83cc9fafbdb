/*
 * Keeps, for each kind of file, the folder a dialog was last answered in under the settings key
 * "folders/<kind>", and builds start folders and proposed save paths from it.
 */
#include "chess_gui/dialog_folders.h"

#include <QDir>
#include <QFileInfo>

#include "chess_gui/paths.h"

namespace dialog_folders {

namespace {
QString key(const QString& kind) { return QStringLiteral("folders/") + kind; }
}  // namespace

QString start(const QString& kind) {
    const QString folder = paths::open_settings()->value(key(kind)).toString();
    // Both tests must pass: an empty entry, or a path that is no longer a folder, yields
    // QDir::currentPath().
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath();
}

void remember(const QString& kind, const QString& chosen) {
    if (chosen.isEmpty()) return;
    const QFileInfo info(paths::absolute(chosen));
    paths::open_settings()->setValue(key(kind), info.isDir() ? info.filePath() : info.path());
}

QString in_start(const QString& kind, const QString& name) {
    return QFileInfo(name).isAbsolute() ? name : QDir(start(kind)).filePath(name);
}

}  // namespace dialog_folders
