#pragma once
// The opening browser's tree as plain rows: named lines grouped by ECO volume
// and by opening, in the order the browser lists them. The widget only turns
// rows into tree items.
#include "chess_gui/openings.h"

#include <QString>

#include <optional>
#include <vector>

namespace opening_tree {

struct Row {
    QString text;  // first column
    QString eco;   // second column
    std::optional<openings::OpeningLine> line;  // the record a row shows when chosen
    std::vector<Row> children;
};

// One top-level row per volume ("B — Semi-open games"), ascending; below it one
// row per opening by name. An opening of one record carries it; one of several
// has a child per record ("Main line" for none), sorted by variation, then by
// length, and shows its lowest and highest code ("C60–C78"). Texts compare by
// character codes, whatever the language.
std::vector<Row> build(const std::vector<openings::OpeningLine>& lines);

// "12 lines".
QString count_text(int lines);

// The first-column text a line's own row has inside an opening of several
// records: its variation, or "Main line".
QString child_text(const openings::OpeningLine& line);

bool same_line(const openings::OpeningLine& a, const openings::OpeningLine& b);

}  // namespace opening_tree
