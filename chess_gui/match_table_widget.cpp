/*
 * Builds a match's headline score line and its per-game table as HTML, using theme colours and
 * point sizes based on a body size. MatchTableWidget displays that HTML and does not keep the data
 * it was given. A change of theme or zoom therefore only emits redraw_requested, and the owner
 * must call update_results again to rebuild the view.
 */
#include "chess_gui/match_table_widget.h"

#include "chess_gui/theme.h"

#include <QScrollBar>

#include <algorithm>

namespace {
// The range that zoom_in and zoom_out keep the font size within, inclusive at both ends.
constexpr int kMinSize = 7, kMaxSize = 20;

QString esc(const QString& s) { return s.toHtmlEscaped(); }
}  // namespace

// With 'g' and 10 significant digits, trailing zeros are dropped: 2.5 gives "2.5" and 3.0 gives
// "3".
QString score_text(double score) { return QString::number(score, 'g', 10); }

QString match_table_html(const MatchSummary& m, int size) {
    // The headline is 2 pt larger and the state text and headers 1 pt smaller, but never below 7
    // pt: size 10 gives 12 and 9, while size 7 gives 9 and 7.
    const int large = size + 2, small = std::max(7, size - 1);
    const QString bright = theme::get("mt_bright"), gold = theme::get("gold"), dim = theme::get("mt_dim"),
                  border = theme::get("border"), alt = theme::get("mt_row_alt");

    QString html = QStringLiteral("<div style=\"font-family:'Segoe UI'; font-size:%1pt;\">").arg(size);
    html += QStringLiteral("<p style=\"color:%1; font-weight:bold; font-size:%2pt; margin-bottom:8pt;\">")
                .arg(bright).arg(large);
    html += esc(m.label1) + QStringLiteral(" <span style=\"color:%1;\">%2</span>").arg(gold, score_text(m.score1));
    html += QStringLiteral("<span style=\"color:%1;\"> - </span>").arg(dim);
    html += QStringLiteral("<span style=\"color:%1;\">%2</span> ").arg(gold, score_text(m.score2)) + esc(m.label2);
    const QString state = m.running ? QStringLiteral(" (game %1/%2)").arg(m.current_game).arg(m.total_games)
                                    : QStringLiteral(" (complete)");
    html += QStringLiteral("<span style=\"color:%1; font-size:%2pt; font-weight:normal;\">%3</span></p>")
                .arg(dim).arg(small).arg(state);

    // With no games finished yet, only the headline line is shown.
    if (!m.results.isEmpty()) {
        html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" "
                               "style=\"border-collapse:collapse;\"><tr>");
        for (const char* head : {"#", "White", "Black", "Result", "Moves"})
            html += QStringLiteral("<th style=\"color:%1; font-size:%2pt; border-bottom:1px solid %3;\">%4</th>")
                        .arg(dim).arg(small).arg(border, QLatin1String(head));
        html += QStringLiteral("</tr>");
        for (const MatchResultRow& r : m.results) {
            // Rows are shaded by game number, so even-numbered games get the alternate colour.
            const QString bg = r.game % 2 == 0 ? alt : QStringLiteral("transparent");
            // Only a win, "1-0" or "0-1", is shown in gold; any other result code appears in the
            // dim colour.
            const bool decisive = r.result == QLatin1String("1-0") || r.result == QLatin1String("0-1");
            html += QStringLiteral("<tr style=\"background-color:%1;\">").arg(bg);
            html += QStringLiteral("<td style=\"color:%1;\">%2</td>").arg(dim).arg(r.game);
            html += QStringLiteral("<td>%1</td><td>%2</td>").arg(esc(r.white), esc(r.black));
            html += QStringLiteral("<td style=\"color:%1; font-weight:bold;\">%2</td>")
                        .arg(decisive ? gold : dim, esc(r.result));
            html += QStringLiteral("<td style=\"color:%1;\">%2</td></tr>").arg(dim).arg(r.plies);
        }
        html += QStringLiteral("</table>");
    }
    return html + QStringLiteral("</div>");
}

MatchTableWidget::MatchTableWidget(QWidget* parent) : QTextBrowser(parent) {
    setMinimumHeight(100);
    // A narrow panel wraps names and headings between words, never inside one.
    setWordWrapMode(QTextOption::WordWrap);
    // Links are not followed, so clicking inside the table cannot replace its content.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // The font is set before the style sheet, so the widget has its size before the first redraw
    // request goes out.
    set_font_size(font_size_);
    refresh_theme();
}

void MatchTableWidget::refresh_theme() {
    setStyleSheet(QStringLiteral("QTextBrowser { background: %1; color: %2; border: 1px solid %3;"
                                 " border-radius: 4px; padding: 6px; }")
                      .arg(theme::get("panel_bg"), theme::get("text"), theme::get("border")));
    // The HTML holds theme colours fixed at the time it was built, so the owner has to rebuild it
    // for the new theme to show.
    emit redraw_requested();
}

void MatchTableWidget::set_font_size(int size) {
    font_size_ = size;
    setFont(QFont(QStringLiteral("Segoe UI"), size));
}

void MatchTableWidget::zoom_in() {
    if (font_size_ >= kMaxSize) return;
    set_font_size(font_size_ + 1);
    // The HTML states its point sizes itself, so changing the widget font alone would leave the
    // table at its old size.
    emit redraw_requested();
}

void MatchTableWidget::zoom_out() {
    if (font_size_ <= kMinSize) return;
    set_font_size(font_size_ - 1);
    emit redraw_requested();
}

void MatchTableWidget::update_results(const QList<MatchResultRow>& results, const QString& label1,
                                      const QString& label2, double score1, double score2, int current_game,
                                      int total_games, bool running) {
    setHtml(match_table_html({results, label1, label2, score1, score2, current_game, total_games, running},
                             font_size_));
    // After each update the view scrolls to the bottom, which keeps the latest game visible.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
