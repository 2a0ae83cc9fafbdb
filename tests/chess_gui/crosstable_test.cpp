// The Match panel's logic: which table it shows, the tournament crosstable and
// the copy of a saved games file.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

#include "chess_gui/match_panel.h"

namespace {

using match_panel::Content;

// Three participants, two games a pairing: A won both against B, drew both
// against C; B against C as given (none: not yet played).
Crosstable three_players(std::optional<std::pair<double, double>> b_vs_c) {
    Crosstable t;
    t.participants = {TournamentParticipant("/e/a", "PeSTO", "A"), TournamentParticipant("/e/b", "PeSTO", "B"),
                      TournamentParticipant("/e/c", "Linear", "<i>x</i> & co")};
    t.scores = {{std::nullopt, 2.0, 1.0}, {0.0, std::nullopt, std::nullopt}, {1.0, std::nullopt, std::nullopt}};
    t.totals = {3.0, 0.0, 1.0};
    if (b_vs_c) {
        t.scores[1][2] = b_vs_c->first;
        t.scores[2][1] = b_vs_c->second;
        t.totals[1] += b_vs_c->first;
        t.totals[2] += b_vs_c->second;
    }
    return t;
}

// The crosstable itself, inside the table that gives it its ground.
QString inner_table(const QString& html) { return html.mid(html.indexOf("<table", 1)); }

// The cells of each body row: the text and the style of each <td>.
struct Cell {
    QString text, style;
};
QList<QList<Cell>> body_rows(const QString& html) {
    QList<QList<Cell>> rows;
    static const QRegularExpression row_re("<tr[^>]*>(.*?)</tr>");
    static const QRegularExpression cell_re("<td([^>]*)>([^<]*)</td>");
    auto it = row_re.globalMatch(inner_table(html));
    while (it.hasNext()) {
        const QString row = it.next().captured(1);
        if (!row.contains("<td")) continue;
        QList<Cell> cells;
        auto ci = cell_re.globalMatch(row);
        while (ci.hasNext()) {
            const auto m = ci.next();
            cells.append({m.captured(2), m.captured(1)});
        }
        rows.append(cells);
    }
    return rows;
}

QString row_open(const QString& html, int k) {
    static const QRegularExpression row_re("<tr[^>]*>");
    auto it = row_re.globalMatch(inner_table(html));
    QStringList opens;
    while (it.hasNext()) opens << it.next().captured(0);
    return opens.value(k + 1);  // after the header row
}

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(MatchPanelChoice, StopFollowsTheRunAndATournamentOutranksAMatch) {
    struct Case {
        bool match_active, tournament_active, match_results, tournament_results;
        bool stop;
        Content content;
    };
    const Case cases[] = {
        {false, false, false, false, false, Content::Unchanged},
        {true, false, false, false, true, Content::ScoreTable},
        {false, false, true, false, false, Content::ScoreTable},   // a finished match keeps its table
        {true, true, true, false, true, Content::Crosstable},      // a pairing of a running tournament
        {false, false, false, true, false, Content::Crosstable},   // a finished tournament
        {false, false, true, true, false, Content::Crosstable},
        {true, false, true, false, true, Content::ScoreTable},     // a match once the tournament results are emptied
    };
    for (const Case& c : cases) {
        const auto choice =
            match_panel::choose({c.match_active, c.tournament_active, c.match_results, c.tournament_results});
        const std::string where = std::to_string(c.match_active) + std::to_string(c.tournament_active) +
                                  std::to_string(c.match_results) + std::to_string(c.tournament_results);
        EXPECT_EQ(choice.stop_enabled, c.stop) << where;
        EXPECT_EQ(choice.content, c.content) << where;
    }
}

TEST(Crosstable, TitleOrderCellsAndColours) {
    struct Case {
        const char* name;
        std::optional<std::pair<double, double>> b_vs_c;
        int finished;
        bool running;
        const char* title;
        QStringList order;  // the names, top to bottom
    };
    const Case cases[] = {
        {"first pairing", std::nullopt, 0, true, "Round-Robin \u2014 pairing 1/3", {"A", "&lt;i&gt;x&lt;/i&gt; &amp; co", "B"}},
        // B and C end on 1.5 each: entry order between them.
        {"complete", std::make_pair(1.5, 0.5), 3, false, "Round-Robin \u2014 complete (3 pairings)",
         {"A", "B", "&lt;i&gt;x&lt;/i&gt; &amp; co"}},
    };
    for (const Case& c : cases) {
        const QString html = match_panel::crosstable_html(three_players(c.b_vs_c), 2, c.finished, 3, c.running, 10);
        EXPECT_TRUE(html.contains(QString::fromUtf8(c.title))) << c.name;
        EXPECT_FALSE(html.contains("<i>x</i>")) << c.name << ": names are never markup";
        const auto rows = body_rows(html);
        ASSERT_EQ(rows.size(), 3) << c.name;
        QStringList names;
        for (int r = 0; r < 3; ++r) {
            ASSERT_EQ(rows[r].size(), 6) << c.name;  // place, name, three columns, points
            EXPECT_EQ(rows[r][0].text, QString::number(r + 1));
            EXPECT_TRUE(rows[r][0].style.contains("#999999"));
            names << rows[r][1].text;
            EXPECT_EQ(rows[r][2 + r].text, "-") << c.name << " own cell";
            EXPECT_TRUE(rows[r][2 + r].style.contains("#eee"));
            // Its own dark text, not the scheme's, which may be light.
            EXPECT_TRUE(rows[r][2 + r].style.contains("color:#1a1a2e"));
            EXPECT_TRUE(rows[r][5].style.contains("#d4a843") && rows[r][5].style.contains("11pt"));
        }
        EXPECT_EQ(names, c.order) << c.name;
        // First, third, ... rows shaded.
        EXPECT_TRUE(row_open(html, 0).contains("#f6f6f6"));
        EXPECT_FALSE(row_open(html, 1).contains("#f6f6f6"));
        EXPECT_TRUE(row_open(html, 2).contains("#f6f6f6"));

        // A's row: 2 of 2 against B is green, 1 of 2 against C gold.
        const QList<Cell>& a = rows[0];
        const int b_col = c.order.indexOf("B") + 2, c_col = c.order.indexOf("&lt;i&gt;x&lt;/i&gt; &amp; co") + 2;
        EXPECT_EQ(a[b_col].text, "2");
        EXPECT_TRUE(a[b_col].style.contains("#2ea043") && a[b_col].style.contains("bold"));
        EXPECT_EQ(a[c_col].text, "1");
        EXPECT_TRUE(a[c_col].style.contains("#d4a843"));
        EXPECT_EQ(a[5].text, "3");
        const QList<Cell>& b = rows[c.order.indexOf("B")];
        EXPECT_EQ(b[2].text, "0");  // against A, who heads the table
        EXPECT_TRUE(b[2].style.contains("#e94560"));
        if (!c.b_vs_c) {
            EXPECT_EQ(b[c_col].text, QString(QChar(0x00b7)));
            EXPECT_TRUE(b[c_col].style.contains("#999999"));
        } else {
            EXPECT_EQ(b[c_col].text, "1.5");
            EXPECT_EQ(b[5].text, "1.5");
        }
    }
}

TEST(Crosstable, BringsTheLightGroundItsFixedColoursNeed) {
    // Dark text on a dark scheme's ground would be unreadable: the whole table,
    // title included, sits on white whatever the scheme.
    QTextDocument doc;
    doc.setHtml(match_panel::crosstable_html(three_players(std::nullopt), 2, 0, 3, true, 10));
    const QList<QTextFrame*> frames = doc.rootFrame()->childFrames();
    ASSERT_FALSE(frames.isEmpty());
    auto* outer = qobject_cast<QTextTable*>(frames.first());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->format().background().color(), QColor("#ffffff"));
    EXPECT_TRUE(outer->cellAt(0, 0).firstCursorPosition().block().text().startsWith("Round-Robin"));
}

TEST(Crosstable, SizesFollowTheTableFontButNotThePoints) {
    struct Case {
        int font, body, title, header;
    };
    for (const Case& c : {Case{7, 7, 8, 7}, Case{14, 14, 15, 13}, Case{0, 10, 11, 9}}) {
        const QString html = match_panel::crosstable_html(three_players(std::nullopt), 2, 0, 3, true, c.font);
        EXPECT_TRUE(html.contains(QString("font-size:%1pt;\">").arg(c.body))) << c.font;
        EXPECT_TRUE(html.contains(QString("font-weight:bold; font-size:%1pt; margin-bottom:6px").arg(c.title))) << c.font;
        EXPECT_TRUE(html.contains(QString("<th align=\"left\" style=\"color:#999999; font-size:%1pt;").arg(c.header)))
            << c.font;
        EXPECT_EQ(html.count("font-size:11pt;\">"), 3) << c.font << ": the points column only";
    }
}

TEST(GamesFileCopy, CopiesReplacesAndNeverLosesTheOnlyCopy) {
    QTemporaryDir dir;
    const QString source = dir.filePath("match_20260101_101500.pgn");
    const QByteArray games("[Event \"Engine Match\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n\n\xc3\xa9\r\n");
    write(source, games);
    QString error;

    const QString fresh = dir.filePath("copy.pgn");
    EXPECT_TRUE(match_panel::copy_games_file(source, fresh, &error)) << error.toStdString();
    EXPECT_EQ(read_all(fresh), games);

    const QString old = dir.filePath("old.pgn");
    write(old, QByteArray(5000, 'x'));
    EXPECT_TRUE(match_panel::copy_games_file(source, old, &error));
    EXPECT_EQ(read_all(old), games);

    // The file itself, also by another spelling of its path.
    EXPECT_TRUE(match_panel::copy_games_file(source, source, &error));
    EXPECT_TRUE(match_panel::copy_games_file(source, dir.path() + "/./" + QFileInfo(source).fileName(), &error));
    EXPECT_EQ(read_all(source), games);

    // A folder that cannot be written: a path through a plain file.
    const QString blocked = source + "/copy.pgn";
    error.clear();
    EXPECT_FALSE(match_panel::copy_games_file(source, blocked, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(read_all(source), games);
}
