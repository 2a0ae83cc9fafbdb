#include "chess_gui/pgn_file_name.h"

#include <QStringList>

namespace pgn_file_name {

namespace {

// Room for the stem: 80 UTF-16 units stay below the 255 bytes file systems allow
// a name, also in scripts of three UTF-8 bytes a character.
constexpr int kStemLength = 80;

QString tag(const chess::Headers& headers, const char* name) {
    return QString::fromStdString(headers.value(name, "")).trimmed();
}

QString player(const chess::Headers& headers, const char* name) {
    const QString value = tag(headers, name);
    const QString surname = value.section(QLatin1Char(','), 0, 0).trimmed();
    return surname == QLatin1String("?") ? QString() : surname;
}

QString year(const chess::Headers& headers) {
    const QString value = tag(headers, "Date").left(4);
    if (value.size() != 4) return QString();
    for (const QChar c : value)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return QString();
    return value;
}

// Unsafe characters replaced, blanks and dots at the ends dropped (no hidden file, no
// name Windows would cut), a name Windows keeps for a device marked.
QString safe(QString stem) {
    for (QChar& c : stem)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    stem = stem.simplified();
    if (stem.size() > kStemLength) stem.truncate(stem.at(kStemLength - 1).isHighSurrogate() ? kStemLength - 1 : kStemLength);
    while (!stem.isEmpty() && (stem.front() == QLatin1Char('.') || stem.front() == QLatin1Char(' '))) stem.remove(0, 1);
    while (!stem.isEmpty() && (stem.back() == QLatin1Char('.') || stem.back() == QLatin1Char(' '))) stem.chop(1);
    static const QStringList devices = {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5",
                                        "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5",
                                        "LPT6", "LPT7", "LPT8", "LPT9"};
    if (devices.contains(stem, Qt::CaseInsensitive)) stem += QLatin1Char('_');
    return stem;
}

}  // namespace

QString for_game(const chess::Headers& headers) {
    QStringList parts;
    for (const QString& part : {player(headers, "White"), player(headers, "Black"), year(headers)})
        if (!part.isEmpty()) parts << part;
    const QString stem = safe(parts.join(QLatin1Char('-')));
    return (stem.isEmpty() ? QStringLiteral("game") : stem) + QStringLiteral(".pgn");
}

QString proposal(const QString& source_file, const chess::Headers& headers) {
    return source_file.isEmpty() ? for_game(headers) : source_file;
}

}  // namespace pgn_file_name
