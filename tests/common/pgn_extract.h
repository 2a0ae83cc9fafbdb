// Debian's pgn-extract as an independent reader of the PGN files we write.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

namespace test_tools {

// pgn-extract's reading of a file, as its own PGN output; empty when it is not installed.
inline QByteArray pgn_extract(const QString& path) {
    const QString tool = QStringLiteral("/usr/games/pgn-extract");
    if (!QFile::exists(tool)) return {};
    QProcess p;
    p.start(tool, {"-s", path});
    if (!p.waitForFinished(20000)) return {};
    return p.readAllStandardOutput();
}

}  // namespace test_tools
