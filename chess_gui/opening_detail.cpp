/*
 * Builds the detail text for an opening line, and a board for a prefix of its moves. html shows
 * the ECO code, label and SAN line, followed by either a table of move statistics from this
 * position or, when there are none, the lines it continues into. preview replays UCI moves on a
 * fresh board up to a ply, and hint tells how many plies were played and who moves next.
 */
#include "chess_gui/opening_detail.h"

#include "chess_gui/book_html.h"

#include <algorithm>

namespace opening_detail {
namespace {

// Tables are cut to these row counts, keeping rows in the order given.
constexpr int kStatRows = 10;
constexpr int kContinuationRows = 12;
const QString kNbsp = QStringLiteral("&nbsp;");

QString esc(const QString& s) { return s.toHtmlEscaped(); }

QString stats_table(const std::vector<openings::OpeningMoveStat>& stats, const Colours& c) {
    qint64 total = 0;
    // Negative game counts are treated as zero, both in the total and in each share.
    for (const auto& s : stats) total += std::max<qint64>(0, s.games);
    QString out = QStringLiteral("<br><br><b>Played from this position</b> <span style=\"color:%1;\">(%2 games)</span>")
                      .arg(c.eval, book_panel::group_digits(total));
    out += QStringLiteral("<table width=\"100%\" cellspacing=\"2\"><tr style=\"color:%1;\">"
                          "<th align=\"left\">Move</th><th align=\"right\">Games</th><th align=\"right\">Share</th>"
                          "<th align=\"right\">Score</th><th></th></tr>")
               .arg(c.eval);
    for (size_t i = 0; i < stats.size() && i < size_t(kStatRows); ++i) {
        const auto& s = stats[i];
        // A total of zero gives every move a 0% share.
        const double share = total > 0 ? double(std::max<qint64>(0, s.games)) / double(total) * 100.0 : 0.0;
        // One non-breaking space is drawn per 5 percent of share, with at least one: 37% gives 7
        // and 3% gives 1.
        const int bar = std::max(1, int(share) / 5);
        out += QStringLiteral("<tr><td><b>%1</b></td><td align=\"right\">%2</td>"
                              "<td align=\"right\" style=\"color:%3;\">%4%</td><td align=\"right\">%5%</td>"
                              "<td width=\"60\" style=\"white-space:nowrap;\"><span style=\"background-color:%6;\">%7</span></td></tr>")
                   .arg(esc(s.san), book_panel::group_digits(s.games), c.eval)
                   .arg(qRound(share))
                   .arg(qRound(s.score))
                   .arg(c.bar, kNbsp.repeated(bar));
    }
    return out + QStringLiteral("</table>");
}

QString continuation_table(const std::vector<openings::OpeningLine>& lines) {
    QString out = QStringLiteral("<br><br><b>Continues into</b><table width=\"100%\" cellspacing=\"2\">");
    for (size_t i = 0; i < lines.size() && i < size_t(kContinuationRows); ++i) {
        const auto& line = lines[i];
        out += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td><td align=\"right\">%3</td></tr>")
                   .arg(esc(line.move.value_or(QString())), esc(openings::label(line)), esc(line.eco));
    }
    return out + QStringLiteral("</table>");
}

}  // namespace

chess::Board preview(const QStringList& moves, int ply) {
    chess::Board board;
    // Stops at the first text that from_uci rejects or that the board cannot parse. The board then
    // shows the position after the last move read; a ply beyond the list stops at the list's end.
    for (int i = 0; i < ply && i < moves.size(); ++i) {
        const std::string text = moves[i].toStdString();
        if (!chess::Move::from_uci(text)) break;
        const std::optional<chess::Move> move = board.parse_uci(text);
        if (!move) break;
        board.push_unchecked(*move);
    }
    return board;
}

QString hint(const QStringList& moves) {
    const int plies = moves.size();
    // Counts from the start position, so an even number of plies means White moves next, and 3
    // plies names Black.
    return QString::number(plies) + QString::fromUtf8(" moves played \u2014 ") +
           (plies % 2 == 0 ? QStringLiteral("White") : QStringLiteral("Black")) + QStringLiteral(" to move next");
}

QString html(const openings::OpeningLine& line, const std::vector<openings::OpeningMoveStat>& stats,
             const std::vector<openings::OpeningLine>& continuations, const Colours& colours) {
    QString out = QStringLiteral("<div style=\"font-family:'Segoe UI';\"><b>%1</b>&nbsp;%2<br>"
                                 "<span style=\"color:%3;\">%4</span>")
                      .arg(esc(line.eco), esc(openings::label(line)), colours.num, esc(openings::san_line(line)));
    // Statistics take precedence. Continuations show only when there are no statistics, and with
    // neither the block holds only the heading lines.
    if (!stats.empty())
        out += stats_table(stats, colours);
    else if (!continuations.empty())
        out += continuation_table(continuations);
    return out + QStringLiteral("</div>");
}

}  // namespace opening_detail
