// The clock, the match table and the panel caption bar.
#include "chess_gui/clock_widget.h"
#include "chess_gui/match_table_widget.h"
#include "chess_gui/panel_header.h"
#include "chess_gui/theme.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// Below ten seconds the clock shows seconds with one truncated decimal, so 9999 gives "9.9" and
// not "10.0", and negative input shows "0.0". From 10000 on it shows minutes and truncated
// seconds: 59999 gives "0:59" and 61999 gives "1:01". Minutes never roll into hours, so 3600000
// gives "60:00".
TEST(ClockText, FormatsBySizeOfTheTimeLeft) {
    const struct { qint64 ms; const char* text; } cases[] = {
        {-500, "0.0"},  {0, "0.0"},      {9400, "9.4"},       {9999, "9.9"},        {10000, "0:10"},
        {59999, "0:59"}, {60000, "1:00"}, {3600000, "60:00"}, {5400000, "90:00"}, {61999, "1:01"},
    };
    // Streaming the millisecond value names the case that failed, since the table loop has no
    // other label.
    for (const auto& c : cases) EXPECT_EQ(clock_text(c.ms), QString(c.text)) << c.ms;
}

// The danger window is 1 to 29999 ms. Exactly 30000 is outside it, and so are zero and negative
// values, because an exhausted clock is no longer in danger.
TEST(ClockText, DangerOnlyWhileTimeIsShortButNotGone) {
    EXPECT_TRUE(clock_in_danger(29999));
    EXPECT_TRUE(clock_in_danger(1));
    EXPECT_FALSE(clock_in_danger(30000));
    EXPECT_FALSE(clock_in_danger(0));
    EXPECT_FALSE(clock_in_danger(-500));
}

TEST(ClockWidgetTest, NegativeTimeIsStoredAsZeroAndActiveFillsTheBar) {
    // The theme is set first so that the colours compared below come from a known palette.
    theme::set_theme("light");
    ClockWidget clock("White");
    clock.resize(200, 38);
    // A negative time is clamped, so time_ms reads 0 rather than -500.
    clock.set_time(-500);
    EXPECT_EQ(clock.time_ms, 0);
    EXPECT_EQ(clock.player_label, "White");
    EXPECT_EQ(clock.height(), 38);

    // A point between the dot and the label shows the bar's fill.
    const auto fill_at = [&clock] { return clock.grab().toImage().pixelColor(22, 6); };
    EXPECT_EQ(fill_at(), QColor(theme::get("clock_bg")));
    clock.set_active(true);
    // Switching to active changes the fill from clock_bg to clock_active.
    EXPECT_EQ(fill_at(), QColor(theme::get("clock_active")));
}

// Two finished games with Alpha ahead 1.5 to 0.5 while game 3 of 4 is running. Several table tests
// share this summary.
MatchSummary two_games() {
    MatchSummary m;
    m.results = {{1, "1-0", "Alpha", "Beta", 41}, {2, "1/2", "Beta", "Alpha", 80}};
    m.label1 = "Alpha";
    m.label2 = "Beta";
    m.score1 = 1.5;
    m.score2 = 0.5;
    m.current_game = 3;
    m.total_games = 4;
    m.running = true;
    return m;
}

TEST(MatchTableHtml, ScoreLineAndRows) {
    theme::set_theme("light");
    MatchSummary m = two_games();
    QTextDocument doc;
    doc.setHtml(match_table_html(m, 10));
    const QString text = doc.toPlainText();
    // While the match runs, the score line ends with the current game out of the total.
    EXPECT_TRUE(text.startsWith("Alpha 1.5 - 0.5 Beta (game 3/4)")) << text.toStdString();
    EXPECT_TRUE(text.contains("Moves")) << text.toStdString();
    EXPECT_TRUE(text.contains("80"));  // the column shows plies

    // The raw HTML carries the styling. Alternate rows get mt_row_alt, the decisive result is bold
    // gold and the draw is bold mt_dim, each exactly once.
    const QString html = match_table_html(m, 10);
    EXPECT_TRUE(html.contains(QString("background-color:%1").arg(theme::get("mt_row_alt"))));
    EXPECT_EQ(html.count(QString("color:%1; font-weight:bold;\">1-0").arg(theme::get("gold"))), 1);
    EXPECT_EQ(html.count(QString("color:%1; font-weight:bold;\">1/2").arg(theme::get("mt_dim"))), 1);

    // With no rows and no running game, the whole plain text is the score line alone. The score
    // 3.0 prints as "3" and the suffix becomes "(complete)".
    m.results.clear();
    m.running = false;
    m.score1 = 3.0;
    doc.setHtml(match_table_html(m, 10));
    EXPECT_EQ(doc.toPlainText().trimmed(), "Alpha 3 - 0.5 Beta (complete)");
}

// The label holds tags and an ampersand. It must come out literally twice, in the score line and
// in the first row's white column, so the HTML has to escape it.
TEST(MatchTableHtml, EngineLabelsAreShownAsText) {
    MatchSummary m = two_games();
    m.label1 = "<b>Evil</b> & Co";
    m.results[0].white = m.label1;
    QTextDocument doc;
    doc.setHtml(match_table_html(m, 10));
    EXPECT_EQ(doc.toPlainText().count("<b>Evil</b> & Co"), 2);
}

// The size starts at 10 and moves one point per call between 7 and 20, and every real change emits
// redraw_requested. Ten zoom-ins reach 20, and five more do nothing, giving 10 signals. From 20 to
// 7 takes 13 steps, giving 23. refresh_theme always emits one more, giving 24.
TEST(MatchTableWidgetTest, ZoomStepsAndLimits) {
    MatchTableWidget table;
    QSignalSpy redraws(&table, &MatchTableWidget::redraw_requested);
    EXPECT_EQ(table.font_size(), 10);
    for (int i = 0; i < 15; ++i) table.zoom_in();
    EXPECT_EQ(table.font_size(), 20);
    EXPECT_EQ(redraws.count(), 10);  // nothing once at the limit
    // The widget's own font follows font_size.
    EXPECT_EQ(table.font().pointSize(), 20);
    for (int i = 0; i < 20; ++i) table.zoom_out();
    EXPECT_EQ(table.font_size(), 7);
    EXPECT_EQ(redraws.count(), 23);
    table.refresh_theme();
    EXPECT_EQ(redraws.count(), 24);
}

TEST(MatchTableWidgetTest, ANarrowTableWrapsOnlyBetweenWords) {
    MatchTableWidget table;
    const QString marovant = "Marovant (PeSTO)", stockfish = "Stockfish 15.1 (Linear)";
    table.update_results({{1, "1-0", marovant, stockfish, 81}, {2, "1/2", stockfish, marovant, 122}}, marovant,
                         stockfish, 1.5, 0.5, 2, 2, false);
    table.resize(220, 400);  // a side panel beside the board on a small screen
    table.show();
    // Processing events lets the shown table lay out at its narrow width before the line breaks
    // are read.
    QApplication::processEvents();
    // Every line of every paragraph and cell ends where a word ends.
    for (QTextBlock block = table.document()->begin(); block.isValid(); block = block.next()) {
        QStringList line_words;
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            // The words are collected line by line. A break inside "Stockfish" would yield "Stock"
            // and "fish" and make this list differ from the block's own word list.
            line_words << block.text().mid(line.textStart(), line.textLength()).split(' ', Qt::SkipEmptyParts);
        }
        // Joining with '|' makes a mismatch print both word sequences in full.
        EXPECT_EQ(line_words.join('|').toStdString(), block.text().split(' ', Qt::SkipEmptyParts).join('|').toStdString());
    }
}

TEST(PanelHeaderTest, ButtonsCallTheirCallbacksAndTitleIsUpperCase) {
    int in = 0, out = 0;
    PanelHeader header("Notation", [&] { ++in; }, [&] { ++out; });
    // The title is upper-cased by the constructor and again by setText.
    EXPECT_EQ(header.label()->text(), "NOTATION");
    header.setText("Book");
    EXPECT_EQ(header.label()->text(), "BOOK");
    // The zoom-out label uses U+2212, the minus sign, not an ASCII hyphen.
    EXPECT_EQ(header.zoom_out_button()->text(), QString::fromUtf8("A\u2212"));
    EXPECT_EQ(header.zoom_in_button()->text(), "A+");
    EXPECT_EQ(header.zoom_in_button()->focusPolicy(), Qt::NoFocus);

    // Each click calls its callback exactly once: two clicks on zoom-in and one on zoom-out.
    QTest::mouseClick(header.zoom_in_button(), Qt::LeftButton);
    QTest::mouseClick(header.zoom_in_button(), Qt::LeftButton);
    QTest::mouseClick(header.zoom_out_button(), Qt::LeftButton);
    EXPECT_EQ(in, 2);
    EXPECT_EQ(out, 1);
}

// At 150 px the label is elided with U+2026 and keeps clear of the buttons, and the full
// upper-cased title moves to its tooltip. text() still returns the whole title.
TEST(PanelHeaderTest, ALongTitleEndsInAnEllipsisBesideTheButtons) {
    PanelHeader header("Stockfish 15.1 (PeSTO)");
    header.resize(150, 24);
    header.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&header));
    const QString whole = "STOCKFISH 15.1 (PESTO)";
    EXPECT_EQ(header.text(), whole);
    EXPECT_TRUE(header.label()->text().endsWith(QChar(0x2026))) << header.label()->text().toStdString();
    EXPECT_EQ(header.label()->toolTip(), whole);
    EXPECT_LE(header.label()->geometry().right(), header.zoom_out_button()->geometry().left());
    // Room enough: the whole title, no tooltip.
    header.resize(600, 24);
    // qWaitFor keeps processing events for up to 2000 ms, so the resize can reach the label before
    // the check fails.
    EXPECT_TRUE(QTest::qWaitFor([&] { return header.label()->text() == whole; }, 2000));
    EXPECT_EQ(header.label()->text(), whole);
    EXPECT_TRUE(header.label()->toolTip().isEmpty());
}

TEST(PanelHeaderTest, EngineNamesInTheTitleAreShownAsWritten) {
    PanelHeader header("Engine 1");
    header.setText("<b>Evil</b> engine");
    // Read as markup, the tags would vanish and the title would be narrower.
    const QFontMetrics metrics(header.label()->font());
    // Read as plain text, the tags are drawn, so the size hint is at least as wide as the
    // upper-cased string with its tags.
    EXPECT_GE(header.label()->sizeHint().width(), metrics.horizontalAdvance("<B>EVIL</B> ENGINE"));
}

TEST(PanelHeaderTest, WithoutCallbacksButtonsDoNothing) {
    // With no callbacks given, clicks must be harmless and both buttons still exist and stay
    // visible.
    PanelHeader header("Clock");
    ASSERT_NE(header.zoom_in_button(), nullptr);
    QTest::mouseClick(header.zoom_in_button(), Qt::LeftButton);
    QTest::mouseClick(header.zoom_out_button(), Qt::LeftButton);
    EXPECT_TRUE(header.zoom_in_button()->isVisibleTo(&header));
}

}  // namespace
