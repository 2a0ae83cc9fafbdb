#pragma once
// The coloured square and arrow marks of PGN comments: "[%csl Re4,Gd4]" marks
// squares, "[%cal Re2e4]" draws arrows. Reading keeps what the comment holds (in
// its order, repeats included); writing cleans the marks up first.
#include <QList>
#include <QString>
#include <QStringList>

#include "chess_gui/board_marks.h"

namespace analysis {

inline const QStringList VALID_COLORS{QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("Y"),
                                      QStringLiteral("B")};
inline const QString DEFAULT_COLOR = QStringLiteral("G");

struct ParsedComment {
    QString text;  // the comment without its mark commands, blanks collapsed
    QList<SquareMark> squares;
    QList<ArrowMark> arrows;
};

// The marks and remaining text of a comment; a null or empty text gives nothing.
// Malformed entries are dropped one by one.
ParsedComment parse_comment(const QString& comment);

// A comment of the text (trimmed, inner spacing kept), then the square command,
// then the arrow command, each left out when empty. Colours are upper-cased
// ("G" when missing), squares lower-cased; repeats, invalid marks and arrows
// from a square to itself are skipped.
QString build_comment(const QString& text, const QList<SquareMark>& squares, const QList<ArrowMark>& arrows);

}  // namespace analysis
