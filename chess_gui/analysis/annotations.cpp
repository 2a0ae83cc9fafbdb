/*
 * Reads and writes the square command "[%csl ...]" and arrow command "[%cal ...]" inside PGN
 * comment text. parse_comment takes every match of each command, splits its payload at commas,
 * reads each entry as a colour letter followed by squares, and then strips the commands to leave
 * the plain text. build_comment goes the other way: it normalises case, fills in missing colours,
 * and drops invalid or repeated marks before joining text, squares and arrows. Both functions
 * share the two cached expressions and the colour and square checks.
 */
#include "chess_gui/analysis/annotations.h"

#include <QRegularExpression>
#include <QSet>

namespace analysis {

namespace {

// Command names are matched exactly in lower case; the payload runs to the first "]".
const QRegularExpression& square_command() {
    // The static is built once and reused. The command name is case-sensitive and needs whitespace
    // after it; the capture stops at the first "]", so "[%csl Re4,Gd4]" captures "Re4,Gd4".
    static const QRegularExpression re(QStringLiteral("\\[%csl\\s+([^\\]]*)\\]"));
    return re;
}

const QRegularExpression& arrow_command() {
    static const QRegularExpression re(QStringLiteral("\\[%cal\\s+([^\\]]*)\\]"));
    return re;
}

// Only lower-case files and digit ranks pass, so callers lower-case the square first.
bool is_square_name(const QString& s) {
    return s.size() == 2 && s[0] >= QLatin1Char('a') && s[0] <= QLatin1Char('h') && s[1] >= QLatin1Char('1') &&
           s[1] <= QLatin1Char('8');
}

// The match against VALID_COLORS is exact and case-sensitive, so callers upper-case the colour
// first.
bool is_valid_color(const QString& c) { return VALID_COLORS.contains(c); }

// The comma-separated entries of every match of `command`, trimmed, in order.
QStringList command_entries(const QString& comment, const QRegularExpression& command) {
    QStringList entries;
    auto it = command.globalMatch(comment);
    while (it.hasNext()) {
        // split keeps empty parts, so "Re4,,Gd4" yields an empty entry, which the length checks in
        // parse_comment then drop.
        for (const QString& entry : it.next().captured(1).split(QLatin1Char(',')))
            entries.append(entry.trimmed());
    }
    return entries;
}

// An empty colour becomes DEFAULT_COLOR; any other colour is upper-cased, so "r" gives "R", while
// "x" gives "X", which later fails is_valid_color.
QString color_or_default(const QString& color) { return color.isEmpty() ? DEFAULT_COLOR : color.toUpper(); }

}  // namespace

ParsedComment parse_comment(const QString& comment) {
    ParsedComment parsed;
    if (comment.isEmpty()) return parsed;

    for (const QString& entry : command_entries(comment, square_command())) {
        if (entry.size() < 3) continue;
        // "re4" gives colour "R" and square "e4"; "Re44" gives "e44", which fails is_square_name
        // and is dropped.
        const SquareMark mark{entry.mid(1).toLower(), entry.left(1).toUpper()};
        if (is_valid_color(mark.color) && is_square_name(mark.sq)) parsed.squares.append(mark);
    }
    for (const QString& entry : command_entries(comment, arrow_command())) {
        if (entry.size() < 5) continue;
        // Only characters 1-4 are read, so "Re2e4x" still gives e2 to e4. An arrow from a square
        // to itself is kept here, unlike in build_comment.
        const ArrowMark mark{entry.mid(1, 2).toLower(), entry.mid(3, 2).toLower(), entry.left(1).toUpper()};
        if (is_valid_color(mark.color) && is_square_name(mark.from) && is_square_name(mark.to))
            parsed.arrows.append(mark);
    }

    QString text = comment;
    // Every command match is removed, even one whose entries were all invalid, so "good [%csl Zz9]
    // move" leaves "good move".
    text.remove(square_command());
    text.remove(arrow_command());
    parsed.text = text.simplified();
    return parsed;
}

QString build_comment(const QString& text, const QList<SquareMark>& squares, const QList<ArrowMark>& arrows) {
    QStringList parts;
    const QString body = text.trimmed();
    if (!body.isEmpty()) parts.append(body);

    QStringList square_entries;
    // Duplicates are keyed on the normalised entry, so "ge4" followed by "Ge4" keeps only the
    // first.
    QSet<QString> seen;
    for (const SquareMark& mark : squares) {
        const QString color = color_or_default(mark.color);
        const QString sq = mark.sq.toLower();
        const QString entry = color + sq;
        if (!is_valid_color(color) || !is_square_name(sq) || seen.contains(entry)) continue;
        seen.insert(entry);
        square_entries.append(entry);
    }
    if (!square_entries.isEmpty()) parts.append(QStringLiteral("[%csl ") + square_entries.join(QLatin1Char(',')) + "]");

    QStringList arrow_entries;
    seen.clear();
    for (const ArrowMark& mark : arrows) {
        const QString from = mark.from.toLower();
        const QString to = mark.to.toLower();
        const QString color = color_or_default(mark.color);
        const QString entry = color + from + to;
        if (!is_valid_color(color) || !is_square_name(from) || !is_square_name(to) || from == to ||
            seen.contains(entry))
            continue;
        seen.insert(entry);
        arrow_entries.append(entry);
    }
    if (!arrow_entries.isEmpty()) parts.append(QStringLiteral("[%cal ") + arrow_entries.join(QLatin1Char(',')) + "]");

    // For example "Nice [%csl Ge4] [%cal Re2e4]"; with no text and no valid marks the result is
    // empty.
    return parts.join(QLatin1Char(' '));
}

}  // namespace analysis
