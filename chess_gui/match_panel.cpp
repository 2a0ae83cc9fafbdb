/*
 * Decides what the Match panel shows and builds its texts, as free functions of plain values with
 * no shared state. choose turns four running and result flags into the stop button's state and a
 * kind of content; crosstable_html renders a round-robin table, sorted by points, in its own fixed
 * colours inside a light frame. games_saved_notice words the notice that follows an auto-save,
 * with its three buttons, and copy_games_file copies the saved PGN to a chosen place, reporting
 * failure through an optional error text.
 */
#include "chess_gui/match_panel.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <numeric>
#include <vector>

#include "chess_gui/controller_rules.h"
#include "chess_gui/safe_write.h"

namespace match_panel {

namespace {

constexpr int kDefaultFontSize = 10;
constexpr int kMinHeaderSize = 7;
// The points column keeps 11pt at every zoom, while the other cells follow the body size.
constexpr int kTotalSize = 11;  // the points column keeps its size at every zoom

// Fixed colours: the crosstable looks the same in every scheme.
const char* const kGround = "#ffffff";
const char* const kText = "#1a1a2e";
const char* const kDim = "#999999";
const char* const kRule = "#dcdcdc";
const char* const kShade = "#f6f6f6";
const char* const kSelf = "#eee";
const char* const kAllWon = "#2ea043";
const char* const kNoneWon = "#e94560";
const char* const kGold = "#d4a843";

QString score_cell(std::optional<double> score, int games_per_pairing) {
    // A pairing with no score yet shows a dimmed middle dot.
    if (!score)
        return QStringLiteral("<td align=\"center\" style=\"color:%1;\">%2</td>").arg(kDim, QString(QChar(0x00b7)));
    // Full points for the pairing get kAllWon, zero gets kNoneWon and anything between kGold; with
    // 2 games per pairing, 2 is kAllWon and 1.5 is kGold.
    const char* colour = *score == games_per_pairing ? kAllWon : *score == 0 ? kNoneWon : kGold;
    return QStringLiteral("<td align=\"center\" style=\"color:%1; font-weight:bold;\">%2</td>")
        .arg(colour, rules::points_shortest(*score));
}

}  // namespace

Choice choose(const State& s) {
    Choice choice;
    // Stop is available whenever a match or tournament runs, whichever content is chosen.
    choice.stop_enabled = s.match_active || s.tournament_active;
    // Tournament state takes precedence; with neither tournament nor match state, content keeps
    // the Choice's default.
    if (s.tournament_active || s.has_tournament_results) choice.content = Content::Crosstable;
    else if (s.match_active || s.has_match_results) choice.content = Content::ScoreTable;
    return choice;
}

QString crosstable_html(const Crosstable& table, int games_per_pairing, int finished_pairings, int pairings,
                        bool running, int font_size) {
    // A size of zero or below falls back to 10; the header is one point smaller but never below 7,
    // so body 12 gives 11 and body 7 gives 7.
    const int body = font_size > 0 ? font_size : kDefaultFontSize;
    const int header = std::max(kMinHeaderSize, body - 1);
    const int n = table.participants.size();
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Participants are ordered by total, highest first; stable_sort keeps their original order on
    // ties.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return table.totals.value(a) > table.totals.value(b); });

    // While running, the title names the pairing in play: 2 finished of 6 gives "pairing 3/6".
    const QString title = running ? QString::fromUtf8("Round-Robin \u2014 pairing %1/%2").arg(finished_pairings + 1).arg(pairings)
                                  : QString::fromUtf8("Round-Robin \u2014 complete (%1 pairings)").arg(pairings);
    // The fixed colours are meant for a light ground: the table brings its own,
    // or its dark text would vanish in a dark scheme.
    QString html = QStringLiteral("<table width=\"100%\" cellpadding=\"6\" cellspacing=\"0\" bgcolor=\"%1\"><tr><td>")
                       .arg(kGround);
    html += QStringLiteral("<div style=\"font-family:'Segoe UI'; font-size:%1pt;\">").arg(body);
    html += QStringLiteral("<p style=\"color:%1; font-weight:bold; font-size:%2pt; margin-bottom:6px;\">%3</p>")
                .arg(kText)
                .arg(body + 1)
                .arg(title);
    html += QStringLiteral("<table width=\"100%\" cellpadding=\"4\" cellspacing=\"0\" "
                           "style=\"border-collapse:collapse;\"><tr>");
    const QString head = QStringLiteral("<th align=\"%1\" style=\"color:%2; font-size:%3pt; font-weight:%4; "
                                        "border-bottom:1px solid %5;\">%6</th>");
    html += head.arg(QStringLiteral("left"), kDim).arg(header).arg(QStringLiteral("normal"), kRule, QStringLiteral("#"));
    html += head.arg(QStringLiteral("left"), kDim).arg(header).arg(QStringLiteral("normal"), kRule, QStringLiteral("Name"));
    // The score columns are numbered by place, since they follow the same sorted order as the
    // rows.
    for (int place = 1; place <= n; ++place)
        html += head.arg(QStringLiteral("center"), kDim).arg(header).arg(QStringLiteral("normal"), kRule, QString::number(place));
    html += head.arg(QStringLiteral("center"), kDim).arg(header).arg(QStringLiteral("bold"), kRule, QStringLiteral("Pts"));
    html += QStringLiteral("</tr>");

    for (int row = 0; row < n; ++row) {
        const int i = order[static_cast<size_t>(row)];
        // Every other row is shaded, starting with the first.
        html += row % 2 == 0 ? QStringLiteral("<tr style=\"background-color:%1;\">").arg(kShade) : QStringLiteral("<tr>");
        html += QStringLiteral("<td style=\"color:%1;\">%2</td>").arg(kDim).arg(row + 1);
        html += QStringLiteral("<td style=\"color:%1;\">%2</td>").arg(kText, table.participants[i].name.toHtmlEscaped());
        // Columns follow the sorted order; the diagonal shows "-", and a missing score yields an
        // empty optional and so the dot.
        for (int j : order) {
            if (j == i)
                html += QStringLiteral("<td align=\"center\" style=\"color:%1; background-color:%2;\">-</td>")
                            .arg(kText, kSelf);
            else html += score_cell(table.scores.value(i).value(j), games_per_pairing);
        }
        // The total uses the same shortest point format as the score cells.
        html += QStringLiteral("<td align=\"center\" style=\"color:%1; font-weight:bold; font-size:%2pt;\">%3</td></tr>")
                    .arg(kGold)
                    .arg(kTotalSize)
                    .arg(rules::points_shortest(table.totals.value(i)));
    }
    return html + QStringLiteral("</table></div></td></tr></table>");
}

Notice games_saved_notice(bool tournament, int count, const QString& path) {
    const QString kind = tournament ? QStringLiteral("Tournament") : QStringLiteral("Match");
    const QString text = QStringLiteral("All %1 game(s) have been auto-saved to:\n%2\n\n"
                                        "Use 'Save As...' to copy them to a folder of your choice.")
                             .arg(count)
                             .arg(QDir::toNativeSeparators(path));
    // Save As is the default button and Close the escape button.
    return {kind + QStringLiteral(" Games Saved"), text, {CLOSE_BUTTON, SAVE_AS_BUTTON, OPEN_FOLDER_BUTTON},
            SAVE_AS_BUTTON, CLOSE_BUTTON};
}

bool copy_games_file(const QString& source, const QString& target, QString* error) {
    auto fail = [error](const QString& message) {
        if (error) *error = message;
        return false;
    };
    // Copying the file onto itself would only risk the one copy there is.
    const QFileInfo from(source), to(target);
    // A target that exists and resolves to the source itself counts as done without writing, since
    // writing it would replace the only copy.
    if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath()) return true;
    QString reason;
    // The source is read whole before the target is written; a read failure's reason goes to error
    // through fail.
    const std::optional<QByteArray> bytes = read_file_whole(source, &reason);
    if (!bytes) return fail(reason);
    return write_file_safely(target, *bytes, error);
}

}  // namespace match_panel
