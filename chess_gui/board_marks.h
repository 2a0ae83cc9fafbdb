#pragma once
// The coloured square and arrow marks a user puts on a board with the right
// mouse button, and the lists in which they cross the board's boundary.
#include <QList>
#include <QMetaType>
#include <QString>

#include "chesslib/types.h"

#include <vector>

// A marked square: "sq" such as "e4", "color" one of "G", "R", "Y", "B".
struct SquareMark {
    QString sq;
    QString color;
    friend bool operator==(const SquareMark& a, const SquareMark& b) { return a.sq == b.sq && a.color == b.color; }
};

// An arrow between two squares; the arrow back is a mark of its own.
struct ArrowMark {
    QString from;
    QString to;
    QString color;
    friend bool operator==(const ArrowMark& a, const ArrowMark& b) {
        return a.from == b.from && a.to == b.to && a.color == b.color;
    }
};

Q_DECLARE_METATYPE(SquareMark)
Q_DECLARE_METATYPE(ArrowMark)
Q_DECLARE_METATYPE(QList<SquareMark>)
Q_DECLARE_METATYPE(QList<ArrowMark>)

// The marks of one board in insertion order. A repeated right-click steps a
// mark through green, red, yellow, blue and back to none.
class BoardMarks {
public:
    struct Square {
        chess::Square sq;
        QString color;
    };
    struct Arrow {
        chess::Square from, to;
        QString color;
    };

    // Steps the mark to its next colour; a changed mark keeps its place, a new
    // one goes last, and stepping past the last colour removes it.
    void cycle_square(chess::Square sq);
    void cycle_arrow(chess::Square from, chess::Square to);

    // Replaces every mark. Names are read in any case, a missing colour is
    // green; entries with an unknown colour or square, and arrows from a square
    // to itself, are skipped one by one.
    void set(const QList<SquareMark>& squares, const QList<ArrowMark>& arrows);
    void clear();
    bool empty() const { return squares_.empty() && arrows_.empty(); }

    QList<SquareMark> square_marks() const;
    QList<ArrowMark> arrow_marks() const;
    const std::vector<Square>& squares() const { return squares_; }
    const std::vector<Arrow>& arrows() const { return arrows_; }

private:
    std::vector<Square> squares_;
    std::vector<Arrow> arrows_;
};

// The colour after `color` in the cycle none, G, R, Y, B (empty = none).
QString next_mark_color(const QString& color);
