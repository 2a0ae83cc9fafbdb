/*
 * Groups the opening lines into the rows the browser shows. build files every line under its ECO
 * code's first letter and then its opening name, in two maps that order keys by UTF-16 code units.
 * opening_row turns each name's records into one row, with a child row per record when there is
 * more than one. The maps hold pointers into the caller's vector only while build runs, and the
 * rows keep copies of the lines.
 */
#include "chess_gui/opening_tree.h"

#include <algorithm>
#include <map>

namespace opening_tree {
namespace {

using openings::OpeningLine;

// A letter outside VOLUMES gets an empty title, including the empty first letter of an empty code,
// so that row reads just "Z — " or " — ".
QString volume_title(const QString& letter) {
    for (const auto& [code, title] : openings::VOLUMES)
        if (letter == QLatin1String(code)) return QString::fromUtf8(title);
    return QString();
}

// Repeated blanks are skipped, so "e2e4  e7e5" counts 2.
int plies(const OpeningLine& line) { return line.uci.split(' ', Qt::SkipEmptyParts).size(); }

// QString's operator< compares UTF-16 code units, never the locale's collation.
struct ByCodes {
    bool operator()(const QString& a, const QString& b) const { return a < b; }
};

Row opening_row(const QString& name, const std::vector<const OpeningLine*>& records) {
    Row row;
    row.text = name;
    if (records.size() == 1) {
        row.eco = records.front()->eco;
        row.line = *records.front();
        return row;
    }
    // Stable, so lines equal in both keys keep their file order.
    std::vector<const OpeningLine*> sorted = records;
    // An absent variation sorts as empty text, ahead of any named one, so "Main line" comes first
    // and shorter lines come before longer ones under the same variation.
    std::stable_sort(sorted.begin(), sorted.end(), [](const OpeningLine* a, const OpeningLine* b) {
        const QString va = a->variation.value_or(QString()), vb = b->variation.value_or(QString());
        if (va != vb) return va < vb;
        return plies(*a) < plies(*b);
    });
    // With codes C65, C60 and C78 the row shows "C60–C78"; when every record shares one code it
    // shows that code alone.
    const auto [lowest, highest] = std::minmax_element(
        sorted.begin(), sorted.end(), [](const OpeningLine* a, const OpeningLine* b) { return a->eco < b->eco; });
    row.eco = (*lowest)->eco == (*highest)->eco ? (*lowest)->eco : (*lowest)->eco + QChar(0x2013) + (*highest)->eco;
    for (const OpeningLine* record : sorted) {
        Row child;
        child.text = child_text(*record);
        child.eco = record->eco;
        child.line = *record;
        row.children.push_back(std::move(child));
    }
    return row;
}

}  // namespace

std::vector<Row> build(const std::vector<OpeningLine>& lines) {
    std::map<QString, std::map<QString, std::vector<const OpeningLine*>, ByCodes>, ByCodes> volumes;
    // Lines with an empty opening name still group together under the empty key.
    for (const OpeningLine& line : lines) volumes[line.eco.left(1)][line.opening].push_back(&line);
    std::vector<Row> rows;
    for (const auto& [letter, openings_of_volume] : volumes) {
        Row volume;
        volume.text = letter + QString::fromUtf8(" \u2014 ") + volume_title(letter);
        for (const auto& [name, records] : openings_of_volume) volume.children.push_back(opening_row(name, records));
        rows.push_back(std::move(volume));
    }
    return rows;
}

QString count_text(int lines) { return QString::number(lines) + QStringLiteral(" lines"); }

QString child_text(const OpeningLine& line) {
    const QString variation = line.variation.value_or(QString());
    return variation.isEmpty() ? QStringLiteral("Main line") : variation;
}

bool same_line(const OpeningLine& a, const OpeningLine& b) {
    return a.uci == b.uci && a.eco == b.eco && a.opening == b.opening && a.variation == b.variation;
}

}  // namespace opening_tree
