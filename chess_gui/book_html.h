#pragma once
// The book panel's content as HTML, built from plain data: the opening's
// name, how master games went on from the position, and the book's moves.
#include <QString>

#include "chesslib/board.h"
#include "chesslib/polyglot.h"

#include <optional>
#include <vector>

namespace book_panel {

struct OpeningName {
    QString eco;
    QString name;
    QString variation;  // empty when the line has none
};

struct StatRow {
    QString uci;
    QString san;
    qint64 games = 0;
    double score = 0;  // percent for the side to move
};

struct BookRow {
    QString uci;
    QString san;
    unsigned weight = 0;
};

// 1234567 -> "1,234,567" (always commas, whatever the locale).
QString group_digits(qint64 n);

// The book's entries for the position as rows, heaviest first (equal weights
// keep the book's order). Entries whose move is not legal here are dropped.
std::vector<BookRow> book_rows(const chess::Board& board, const std::vector<chess::polyglot::Entry>& entries);

// The opening name and master-game statistics (either may be missing).
QString header_html(const std::optional<OpeningName>& opening, const std::vector<StatRow>& stats, int font_px);
// "No book moves".
QString empty_html();
// The whole panel: the header, then the book rows or, without any, the empty text.
QString panel_html(const QString& header, const std::vector<BookRow>& rows, int font_px);

}  // namespace book_panel
