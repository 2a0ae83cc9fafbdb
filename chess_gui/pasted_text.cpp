/*
 * Decides what pasted or dropped text holds. read tries fen_of first, and only text that fails its
 * shape test is scanned as PGN. fen_of checks only the shape, so an unreadable FEN is still
 * reported as Holds::Fen, with check_fen's Unreadable verdict and reason. check_fen parses with
 * the rules library and then compares the board's status with StatusValid.
 */
#include "chess_gui/pasted_text.h"

#include <QStringList>

#include "chess_gui/pgn_navigator.h"

FenCheck check_fen(const QString& text) {
    std::string error;
    const auto board = chess::Board::from_fen(text.trimmed().toStdString(), &error);
    if (!board) return {FenCheck::Kind::Unreadable, QString::fromStdString(error)};
    const std::uint32_t status = board->status();
    if (status != chess::StatusValid)
        return {FenCheck::Kind::Illegal, QString::fromStdString(chess::status_text(status))};
    return {FenCheck::Kind::Valid, QString()};
}

namespace pasted_text {

namespace {

// Accepts only ASCII letters, digits and slashes, with at least three slashes. "8/8/8/8" passes,
// while "e4" (one rank) and "8/8/8" fail.
bool is_placement(const QString& field) {
    int ranks = 1;
    for (const QChar c : field) {
        if (c == QLatin1Char('/')) ++ranks;
        else if (c.unicode() >= 128 || !c.isLetterOrNumber()) return false;
    }
    return ranks >= 4;
}

}  // namespace

std::optional<QString> fen_of(const QString& text) {
    const QString line = text.trimmed();
    // Trimming comes first, so trailing line breaks pass, but a break inside the text rejects it.
    if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r'))) return std::nullopt;
    QStringList fields = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // As forum posts label one: "FEN: rnbqkbnr/...".
    if (!fields.isEmpty() && fields.front().compare(QLatin1String("FEN:"), Qt::CaseInsensitive) == 0)
        fields.removeFirst();
    // Text left empty by the "FEN:" removal, or with more than six fields, is read as PGN instead.
    if (fields.isEmpty() || fields.size() > 6 || !is_placement(fields.front())) return std::nullopt;
    return fields.join(QLatin1Char(' '));
}

Reading read(const QString& text) {
    Reading reading;
    if (const std::optional<QString> fen = fen_of(text)) {
        reading.holds = Holds::Fen;
        reading.fen = *fen;
        reading.check = check_fen(*fen);
        return reading;
    }
    reading.games = PgnNavigator::scan_text(text.toStdString());
    // When no game is found, holds stays Nothing.
    if (!reading.games.isEmpty()) reading.holds = Holds::Games;
    return reading;
}

QString illegal_position_question(const QString& status) {
    return QStringLiteral("This position is not legal (") + status + QStringLiteral(").\nUse it anyway?");
}

}  // namespace pasted_text
