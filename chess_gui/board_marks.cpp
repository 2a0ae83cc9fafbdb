/*
 * Keeps one board's marks as two vectors, squares and arrows, each in insertion order. The cycle
 * template finds a mark, asks next_mark_color for its next colour from the kCycle table, and then
 * appends, recolours or erases the mark. set() rebuilds both vectors from the name-based lists,
 * checking every entry, and square_marks/arrow_marks turn them back into such lists.
 */
#include "chess_gui/board_marks.h"

#include <algorithm>

namespace {

// Index 0, the empty string, stands for no mark; stepping from "B" wraps to it, which removes the
// mark.
const QString kCycle[] = {QString(), QStringLiteral("G"), QStringLiteral("R"), QStringLiteral("Y"),
                          QStringLiteral("B")};
constexpr int kCycleLength = 5;

bool known_color(const QString& c) { return c == "G" || c == "R" || c == "Y" || c == "B"; }

std::optional<chess::Square> square_from(const QString& name) {
    // The name is lowered first, so "E4" is read as "e4".
    return chess::parse_square(name.toLower().toStdString());
}

// An empty colour becomes "G" and any other is upper-cased: "r" becomes "R", while "x" becomes "X"
// and is then rejected by known_color.
QString color_or_green(const QString& c) { return c.isEmpty() ? QStringLiteral("G") : c.toUpper(); }

QString name_of(chess::Square sq) { return QString::fromStdString(chess::square_name(sq)); }

// Steps the entry `found` of `marks` (or a new one made by `make`) to its next colour.
template <class Mark, class Match, class Make>
void cycle(std::vector<Mark>& marks, Match match, Make make) {
    auto it = std::find_if(marks.begin(), marks.end(), match);
    // Example: an unmarked square gets the next colour after empty, "G", and is appended; a "B"
    // mark steps to empty and is erased; a "G" mark becomes "R" in place.
    const QString next = next_mark_color(it == marks.end() ? QString() : it->color);
    if (it == marks.end()) {
        if (!next.isEmpty()) marks.push_back(make(next));
    } else if (next.isEmpty()) {
        marks.erase(it);
    } else {
        it->color = next;
    }
}

}  // namespace

QString next_mark_color(const QString& color) {
    for (int i = 0; i < kCycleLength; ++i)
        if (kCycle[i] == color) return kCycle[(i + 1) % kCycleLength];
    // A colour text outside the cycle restarts it at green.
    return kCycle[1];
}

void BoardMarks::cycle_square(chess::Square sq) {
    cycle(squares_, [sq](const Square& m) { return m.sq == sq; }, [sq](const QString& c) { return Square{sq, c}; });
}

void BoardMarks::cycle_arrow(chess::Square from, chess::Square to) {
    cycle(arrows_, [from, to](const Arrow& a) { return a.from == from && a.to == to; },
          [from, to](const QString& c) { return Arrow{from, to, c}; });
}

void BoardMarks::set(const QList<SquareMark>& squares, const QList<ArrowMark>& arrows) {
    // All earlier marks go, so an entry rejected below leaves nothing behind for its square.
    clear();
    for (const SquareMark& m : squares) {
        const auto sq = square_from(m.sq);
        const QString color = color_or_green(m.color);
        if (!sq || !known_color(color)) continue;
        // A square listed twice keeps its first place and takes the later entry's colour; arrows
        // below are merged the same way on their exact from and to pair.
        auto it = std::find_if(squares_.begin(), squares_.end(), [&](const Square& s) { return s.sq == *sq; });
        if (it != squares_.end())
            it->color = color;
        else
            squares_.push_back({*sq, color});
    }
    for (const ArrowMark& m : arrows) {
        const auto from = square_from(m.from), to = square_from(m.to);
        const QString color = color_or_green(m.color);
        // Example: an arrow "e2" to "E2" names one square twice and is skipped.
        if (!from || !to || *from == *to || !known_color(color)) continue;
        auto it = std::find_if(arrows_.begin(), arrows_.end(),
                               [&](const Arrow& a) { return a.from == *from && a.to == *to; });
        if (it != arrows_.end())
            it->color = color;
        else
            arrows_.push_back({*from, *to, color});
    }
}

void BoardMarks::clear() {
    squares_.clear();
    arrows_.clear();
}

QList<SquareMark> BoardMarks::square_marks() const {
    QList<SquareMark> out;
    for (const Square& m : squares_) out.push_back({name_of(m.sq), m.color});
    return out;
}

QList<ArrowMark> BoardMarks::arrow_marks() const {
    QList<ArrowMark> out;
    for (const Arrow& a : arrows_) out.push_back({name_of(a.from), name_of(a.to), a.color});
    return out;
}
