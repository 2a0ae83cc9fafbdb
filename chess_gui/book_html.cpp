/*
 * Turns plain opening, statistics and book data into the HTML the book panel shows. book_rows
 * keeps the legal book entries and orders them; header_html builds the opening-name block and the
 * master-game statistics; panel_html puts a header in front of the book rows or the empty text.
 * Every move is drawn as a "move:" link carrying its UCI text. Colours are read from theme::get
 * while the HTML is built, so HTML built before a theme change keeps the old colours.
 */
#include "chess_gui/book_html.h"

#include "chess_gui/theme.h"

#include <algorithm>
#include <cmath>

namespace book_panel {
namespace {

// Only this many statistics rows and book rows are listed, but totals, percentages and the row
// count in each heading still cover every row.
constexpr int kStatRows = 8;
constexpr int kBookRows = 12;

QString esc(const QString& s) { return s.toHtmlEscaped(); }

// Secondary text is 3 px below the body size but never under 10 px, e.g. 16 gives 13 and 12 gives
// 10.
int small_size(int font_px) { return std::max(10, font_px - 3); }

// A rounded whole percent, e.g. 37 of 120 is 30.8, shown as "31"; a total of zero or less gives
// "0" instead of a division.
QString percent_of(double part, double total) { return total > 0 ? QString::number(qRound(part / total * 100)) : "0"; }

// The href carries the UCI move after "move:", and BookWidget strips that prefix before emitting
// move_selected.
QString move_link(const QString& uci, const QString& san) {
    return QStringLiteral("<a href=\"move:%1\" style=\"color:%2; font-weight:bold; text-decoration:none;\">%3</a>")
        .arg(esc(uci), theme::get("book_move"), esc(san));
}

// The text goes in as given, so callers pass text that is already escaped or markup of their own.
QString dim(const QString& text, int px) {
    return QStringLiteral("<span style=\"color:%1; font-size:%2px;\">%3</span>").arg(theme::get("book_pct")).arg(px).arg(text);
}

}  // namespace

// Commas are inserted from the right every three digits, stopping before the first digit: 1234567
// gets one at 4 ("1234,567") and then one at 1 ("1,234,567"). The sign is kept apart so the minus
// is not counted as a digit.
QString group_digits(qint64 n) {
    QString digits = QString::number(n < 0 ? -n : n);
    for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, ',');
    return n < 0 ? "-" + digits : digits;
}

std::vector<BookRow> book_rows(const chess::Board& board, const std::vector<chess::polyglot::Entry>& entries) {
    std::vector<BookRow> rows;
    for (const auto& e : entries) {
        // Legality is checked before san() is called, so only moves legal in this position reach
        // it.
        if (!board.is_legal(e.move)) continue;
        rows.push_back({QString::fromStdString(e.move.uci()), QString::fromStdString(board.san(e.move)), e.weight});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const BookRow& a, const BookRow& b) { return a.weight > b.weight; });
    return rows;
}

QString header_html(const std::optional<OpeningName>& opening, const std::vector<StatRow>& stats, int font_px) {
    const int small = small_size(font_px);
    QString out;
    if (opening) {
        out += QStringLiteral("<div style=\"border-bottom:1px solid %1; padding-bottom:6px; margin-bottom:8px;\">")
                   .arg(theme::get("book_pct"));
        out += QStringLiteral("<b style=\"color:%1; font-size:%2px;\">%3</b> <span style=\"font-size:%4px;\">%5</span>")
                   .arg(theme::get("book_move"))
                   .arg(small)
                   .arg(esc(opening->eco))
                   .arg(font_px)
                   .arg(esc(opening->name));
        if (!opening->variation.isEmpty()) out += "<br>" + dim(esc(opening->variation), small);
        out += "</div>";
    }
    if (!stats.empty()) {
        qint64 total = 0;
        // Negative game counts add nothing, so the total never goes below zero.
        for (const StatRow& r : stats) total += std::max<qint64>(0, r.games);
        out += QStringLiteral("<div style=\"color:%1; font-size:%2px; margin-top:8px; margin-bottom:4px;\">"
                              "Master games (%3)</div>")
                   .arg(theme::get("book_pct"))
                   .arg(small)
                   .arg(group_digits(total));
        for (size_t i = 0; i < stats.size() && i < size_t(kStatRows); ++i) {
            const StatRow& r = stats[i];
            // For example, a row of 1200 games out of 4800 that scores 55.4 reads "25% of 1,200 ·
            // scores 55%".
            const QString detail = QStringLiteral("&nbsp;%1% of %2 \u00b7 scores %3%")
                                       .arg(percent_of(double(r.games), double(total)), group_digits(r.games))
                                       .arg(qRound(r.score));
            out += "<div>" + move_link(r.uci, r.san) + dim(detail, small) + "</div>";
        }
    }
    return out;
}

QString empty_html() {
    return QStringLiteral("<div style=\"color:%1; font-size:12px; padding:4px;\">No book moves</div>")
        .arg(theme::get("book_pct"));
}

QString panel_html(const QString& header, const std::vector<BookRow>& rows, int font_px) {
    // Without rows, the header and the empty text are returned without the font-family wrapper
    // used below.
    if (rows.empty()) return header + empty_html();
    const int small = small_size(font_px);
    double total = 0;
    for (const BookRow& r : rows) total += r.weight;

    // The header sits inside this outer div, which is closed by the final return.
    QString out = QStringLiteral("<div style=\"font-family:'Segoe UI'; font-size:%1px;\">").arg(font_px) + header;
    out += QStringLiteral("<div style=\"color:%1; font-size:%2px; margin-bottom:4px;\">Book moves (%3)</div>")
               .arg(theme::get("book_pct"))
               .arg(small)
               .arg(rows.size());
    for (size_t i = 0; i < rows.size() && i < size_t(kBookRows); ++i) {
        const BookRow& r = rows[i];
        // Share of the summed weight of every row, e.g. weights 60, 30 and 10 give 60, 30 and 10
        // percent.
        const double pct = total > 0 ? r.weight / total * 100 : 0;
        // Bar padding is the whole percent times 1.5 px on each side, at least 2 px so a tiny
        // share still shows: 60% gives 90 and 0.4% gives 2.
        const double bar = std::max(2.0, std::floor(pct) * 1.5);
        out += "<div>" + move_link(r.uci, r.san) + " " +
               dim(QStringLiteral("%1% (%2)").arg(qRound(pct)).arg(r.weight), small) + " " +
               QStringLiteral("<span style=\"background-color:%1; border-radius:2px; font-size:4px; padding:0 %2px;\">"
                              "&nbsp;</span>")
                   .arg(theme::get("book_bar"), QString::number(bar)) +
               "</div>";
    }
    return out + "</div>";
}

}  // namespace book_panel
