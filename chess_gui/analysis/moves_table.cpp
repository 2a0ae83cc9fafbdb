/*
 * Turns ply records into the three forms of the moves table. moves_row builds the view's cells,
 * pairing formatted text with a sort number for numeric columns. moves_tsv only joins cell texts
 * the caller already has. The CSV instead rebuilds every field from the raw record, with
 * round-trip decimals and empty strings left empty, and write_moves_csv hands the bytes to
 * write_file_safely.
 */
#include "chess_gui/analysis/moves_table.h"

#include "chess_gui/analysis/value_format.h"
#include "chess_gui/safe_write.h"

namespace analysis {

namespace {

// Only the view's cells use this, so an empty field shows MISSING_VALUE there. The CSV keeps empty
// strings empty.
QString text_or_missing(const std::string& text) {
    return text.empty() ? MISSING_VALUE : QString::fromStdString(text);
}

MovesCell pawns(double value) { return {signed_two_decimals(value), value}; }

// Only a field containing a comma, quote, CR or LF gets quoted, with inner quotes doubled. For
// example, say "hi", ok becomes "say ""hi"", ok".
QString csv_field(const QString& value) {
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n')) &&
        !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Every record, the header included, ends in CRLF, so the CSV ends with a line break while
// moves_tsv's text does not.
QByteArray csv_record(const QStringList& fields) {
    QStringList quoted;
    for (const QString& f : fields) quoted << csv_field(f);
    return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

}  // namespace

QStringList moves_headers() {
    QStringList headers;
    for (const auto& c : MOVES_COLUMNS) headers << QString::fromLatin1(c.header);
    return headers;
}

// The ply column sorts by its number, while text columns carry none. Evaluations and loss show as
// signed two decimals, and strength shows as two decimals without a sign.
std::vector<MovesCell> moves_row(const PlyMeasurement& p) {
    return {{QString::number(p.ply), static_cast<double>(p.ply)},
            {text_or_missing(p.side), std::nullopt},
            {text_or_missing(p.played_san), std::nullopt},
            {text_or_missing(p.best_san), std::nullopt},
            pawns(p.played_eval_pawns),
            pawns(p.best_eval_pawns),
            pawns(p.eval_loss_pawns),
            {text_or_missing(p.phase), std::nullopt},
            {text_or_missing(p.assessment), std::nullopt},
            {two_decimals(p.strength), p.strength}};
}

QString moves_header_line(const Measurement& g) {
    const QString sep = QStringLiteral("    ");
    return QString::fromStdString(g.white) + QStringLiteral(" vs ") + QString::fromStdString(g.black) + sep +
           text_or_missing(g.event) + sep + text_or_missing(g.date) + sep + QStringLiteral("ECO ") +
           text_or_missing(g.eco) + sep + QStringLiteral("Result ") + QString::fromStdString(g.result);
}

QString moves_tsv(const std::vector<QStringList>& rows) {
    QStringList lines{moves_headers().join(QLatin1Char('\t'))};
    for (const QStringList& row : rows) lines << row.join(QLatin1Char('\t'));
    return lines.join(QLatin1Char('\n'));
}

// The header is "#game" followed by the ten column headers. Every row starts with the same game
// id, and its fields are raw record text, so empty best moves or buckets stay empty.
QByteArray moves_csv(GameId game_id, const std::vector<PlyMeasurement>& plies) {
    QStringList header{QStringLiteral("#game")};
    header << moves_headers();
    QByteArray out = csv_record(header);
    const QString id = QString::number(game_id);
    for (const PlyMeasurement& p : plies) {
        out += csv_record({id, QString::number(p.ply), QString::fromStdString(p.side),
                           QString::fromStdString(p.played_san), QString::fromStdString(p.best_san),
                           round_trip_decimal(p.played_eval_pawns), round_trip_decimal(p.best_eval_pawns),
                           round_trip_decimal(p.eval_loss_pawns), QString::fromStdString(p.phase),
                           QString::fromStdString(p.assessment), round_trip_decimal(p.strength)});
    }
    return out;
}

// On failure, returns the error text filled in by write_file_safely.
std::optional<QString> write_moves_csv(const QString& path, GameId game_id, const std::vector<PlyMeasurement>& plies) {
    QString error;
    if (!write_file_safely(path, moves_csv(game_id, plies), &error)) return error;
    return std::nullopt;
}

}  // namespace analysis
