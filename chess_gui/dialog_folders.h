#pragma once
// Where the file dialogs start: each kind of file has the folder a dialog for
// it was last answered in, kept in the settings store across starts.
#include <QString>

namespace dialog_folders {

// The kinds of file the dialogs remember a folder for.
inline const QString kPgn = QStringLiteral("pgn");
inline const QString kEngine = QStringLiteral("engine");
inline const QString kBook = QStringLiteral("book");
inline const QString kTablebases = QStringLiteral("tablebases");
inline const QString kLog = QStringLiteral("log");
inline const QString kCsv = QStringLiteral("csv");

// The folder last used for `kind` while it still exists, else the current folder.
QString start(const QString& kind);
// Remembers where `chosen` lies for `kind`: a folder itself, a file (also one
// not yet written) its folder. An empty path (a cancelled dialog) changes nothing.
void remember(const QString& kind, const QString& chosen);
// A save dialog's proposal: `name` inside start(kind); a name that is a whole path stays as it is.
QString in_start(const QString& kind, const QString& name);

}  // namespace dialog_folders
