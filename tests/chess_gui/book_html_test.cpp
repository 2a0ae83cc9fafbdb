// The book panel's HTML: opening name, master-game statistics and book moves,
// with empty totals and entries that are not legal in the position.
#include "chess_gui/book_html.h"

#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

using namespace book_panel;

// Plain text as shown (non-breaking spaces read as blanks).
QString plain(const QString& html) {
    // Rendering through a text document turns markup and entities into what a reader sees, so the
    // checks below match displayed text rather than tags.
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

// The parse result is dereferenced, so the UCI text must be well formed; legality is left to
// book_rows, which is what lets a test feed in an illegal entry.
chess::polyglot::Entry entry(const char* uci, std::uint16_t weight) {
    return {*chess::Move::from_uci(uci), weight, 0};
}

TEST(BookHtml, DigitsAreGroupedWithCommas) {
    EXPECT_EQ(group_digits(0), "0");
    EXPECT_EQ(group_digits(999), "999");
    EXPECT_EQ(group_digits(1000), "1,000");
    EXPECT_EQ(group_digits(1234567), "1,234,567");
}

TEST(BookHtml, OpeningAndStatisticsHeader) {
    const std::vector<StatRow> stats{{"e2e4", "e4", 600, 54.6}, {"d2d4", "d4", 400, 55.0}};
    // The two rows total 1,000 games, so e4's 600 is 60% and d4's 400 is 40%; a score of 54.6
    // shows rounded as 55%.
    const QString text = plain(header_html(OpeningName{"C60", "Ruy Lopez", "Morphy Defence"}, stats, 16));
    EXPECT_TRUE(text.contains("C60 Ruy Lopez\nMorphy Defence")) << text.toStdString();
    EXPECT_TRUE(text.contains("Master games (1,000)")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("e4 60% of 600 \u00b7 scores 55%"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("d4 40% of 400 \u00b7 scores 55%"))) << text.toStdString();
    // Each statistics row links as move:<uci> even without an opening name, and with neither a
    // name nor rows the header is empty.
    EXPECT_TRUE(header_html(std::nullopt, stats, 16).contains("href=\"move:e2e4\""));
    EXPECT_EQ(header_html(std::nullopt, {}, 16), "");
}

TEST(BookHtml, StatisticsWithoutGamesShowZeroShares) {
    // With a game total of zero the share still prints as 0% of 0.
    const QString text = plain(header_html(std::nullopt, {{"e2e4", "e4", 0, 0}}, 16));
    EXPECT_TRUE(text.contains("Master games (0)"));
    EXPECT_TRUE(text.contains("0% of 0"));
}

TEST(BookHtml, OutsideNamesAreShownLiterally) {
    // Markup in an opening name comes through as literal text, so the header has to escape it.
    const QString text = plain(header_html(OpeningName{"A00", "Odd <b>line</b> & co", ""}, {}, 16));
    EXPECT_TRUE(text.contains("Odd <b>line</b> & co"));
}

TEST(BookHtml, RowsAreLegalMovesHeaviestFirstInBookOrderOnTies) {
    const chess::Board start;
    // e2e5 has the largest weight but is dropped as illegal; e4 (9) leads, and d2d4 and c2c4, tied
    // at 5, keep their book order.
    const auto rows = book_rows(start, {entry("d2d4", 5), entry("e2e5", 50), entry("e2e4", 9), entry("c2c4", 5)});
    ASSERT_EQ(rows.size(), 3u);  // e2e5 is not a legal move
    EXPECT_EQ(rows[0].san, "e4");
    EXPECT_EQ(rows[1].uci, "d2d4");
    EXPECT_EQ(rows[2].uci, "c2c4");
}

TEST(BookHtml, ListsTheTwelveHeaviestOfMore) {
    const chess::Board start;
    std::vector<chess::polyglot::Entry> entries;
    for (const auto& m : start.legal_moves()) {
        if (entries.size() == 15) break;
        // Weights run 1 to 15 in entry order, so entries[14] is the heaviest and entries[0] the
        // lightest.
        entries.push_back({m, std::uint16_t(entries.size() + 1), 0});
    }
    const QString html = panel_html("", book_rows(start, entries), 16);
    // The count still reports all 15 moves while only twelve of them get links.
    EXPECT_TRUE(plain(html).contains("Book moves (15)"));
    EXPECT_EQ(html.count("href=\"move:"), 12);
    EXPECT_TRUE(html.contains(QString("move:%1").arg(QString::fromStdString(entries[14].move.uci()))));
    // The closing quote makes the match cover the whole link target, so the lightest move must be
    // absent.
    EXPECT_FALSE(html.contains(QString("move:%1\"").arg(QString::fromStdString(entries[0].move.uci()))));
}

TEST(BookHtml, ZeroWeightsShowZeroPercentAndTheSmallestBar) {
    const chess::Board start;
    const QString html = panel_html("", book_rows(start, {entry("e2e4", 0), entry("d2d4", 0)}), 16);
    // With a zero total each move reads 0% (0) and gets the narrowest bar, padding 0 2px.
    EXPECT_EQ(plain(html).count("0% (0)"), 2);
    EXPECT_EQ(html.count("padding:0 2px"), 2);
    const QString weighted = panel_html("", book_rows(start, {entry("e2e4", 3), entry("d2d4", 1)}), 16);
    // Weights 3 and 1 give 3 of 4, 75%, whose bar at font size 16 has 112.5px padding.
    EXPECT_TRUE(plain(weighted).contains("75% (3)"));
    EXPECT_TRUE(weighted.contains("padding:0 112.5px"));
}

TEST(BookHtml, WithoutBookRowsTheHeaderIsFollowedByTheEmptyText) {
    // With no rows after a header, the header stays and the empty text follows it.
    const QString header = header_html(OpeningName{"B00", "King's Pawn", ""}, {}, 16);
    const QString text = plain(panel_html(header, {}, 16));
    EXPECT_TRUE(text.contains("B00 King's Pawn"));
    EXPECT_TRUE(text.trimmed().endsWith("No book moves"));
}

}  // namespace
