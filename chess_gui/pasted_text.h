#pragma once
// What a text brought in from outside holds (the clipboard's text, a dropped
// text): games as a PGN file holds them, a position as a FEN, or neither.
#include <QList>
#include <QString>
#include <optional>

#include "chess_gui/game_records.h"
#include "chesslib/board.h"

// What the rules library makes of a FEN text.
struct FenCheck {
    enum class Kind { Valid, Illegal, Unreadable };
    Kind kind = Kind::Unreadable;
    QString detail;  // the position's status when illegal, the reader's reason when unreadable
};
FenCheck check_fen(const QString& text);

namespace pasted_text {

enum class Holds { Games, Fen, Nothing };

struct Reading {
    Holds holds = Holds::Nothing;
    // Games: their index entries, offsets into the text's UTF-8 bytes.
    QList<PgnIndexEntry> games;
    // Fen: the FEN (a "FEN:" before it left out) and what the rules make of it.
    QString fen;
    FenCheck check;
};

// A text is taken for a FEN, readable or not, when it is one line of at most six
// fields whose first is a placement: letters and digits in at least four
// "/"-separated ranks. Anything else is read as PGN.
std::optional<QString> fen_of(const QString& text);

// Linear in the text: the FEN test looks at its first line, the PGN reading is the reader's index.
Reading read(const QString& text);

// The question the position set-up puts before taking a position against the rules.
QString illegal_position_question(const QString& status);

}  // namespace pasted_text
