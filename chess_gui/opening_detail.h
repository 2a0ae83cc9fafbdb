#pragma once
// What the opening browser shows of one named line: the preview position at a
// ply, the hint under it and the detail panel's HTML, built from plain data.
#include "chess_gui/openings.h"
#include "chesslib/board.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace opening_detail {

// The moves from the standard start up to `ply`, stopping at the first move
// that is not UCI text or not legal where it stands.
chess::Board preview(const QStringList& moves, int ply);

// "5 moves played — Black to move next": the line's plies and who is to move
// after all of them.
QString hint(const QStringList& moves);

struct Colours {
    QString num;   // the SAN line
    QString eval;  // game counts, shares, the table head
    QString bar;   // the share bar
};

// The ECO code and label, the line in SAN, then either how master games went
// on from the line's end (the first 10 moves) or, without statistics, the
// named lines that continue it (the first 12). Names from the data file are
// escaped.
QString html(const openings::OpeningLine& line, const std::vector<openings::OpeningMoveStat>& stats,
             const std::vector<openings::OpeningLine>& continuations, const Colours& colours);

}  // namespace opening_detail
