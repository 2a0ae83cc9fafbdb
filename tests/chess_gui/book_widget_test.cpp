// The book panel widget over a small book file written here, the shipped
// opening reference when the build has staged it, and no book at all.
#include "chess_gui/book_widget.h"
#include "chess_gui/openings.h"
#include "chess_gui/paths.h"
#include "book_file.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class BookWidgetTest : public ::testing::Test {
protected:
    // Each test gets its own scratch root; forgetting the loaded opening data before and after
    // keeps one test's data out of the next.
    void SetUp() override {
        paths::set_test_root(root_.path(), MAROVANT_BIN_DIR);
        openings::forget_loaded_data();
        // The panel settles its book path when it is constructed, so a test that writes the book
        // must do so before creating the panel; otherwise book_path() is empty.
        book_ = QDir(paths::app_dir()).filePath("champions.bin");
    }
    void TearDown() override { openings::forget_loaded_data(); }

    QTemporaryDir root_;
    QString book_;
};

TEST_F(BookWidgetTest, ListsTheTwelveHeaviestLegalMovesAndReportsClicks) {
    const chess::Board start;
    std::vector<std::pair<chess::Move, std::uint16_t>> moves;
    for (const auto& m : start.legal_moves()) {
        if (moves.size() == 15) break;
        // Weights run 100 to 114, then an illegal e2-e5 at 999 that would head the list if it were
        // kept.
        moves.push_back({m, std::uint16_t(100 + moves.size())});
    }
    moves.push_back({chess::Move(*chess::parse_square("e2"), *chess::parse_square("e5")), 999});  // not legal
    write_book(book_, start, moves);

    BookWidget panel;
    EXPECT_EQ(panel.book_path(), book_);
    panel.update_position(start);
    EXPECT_TRUE(panel.toPlainText().contains("Book moves (15)")) << panel.toPlainText().toStdString();
    // Twelve book links, after the master-game links when the statistics are staged.
    const int stat_links = std::min<int>(8, int(openings::stats_for(start).size()));
    // At most eight statistics rows link, so the expected count follows whatever the build staged.
    EXPECT_EQ(panel.toHtml().count("href=\"move:"), 12 + stat_links);
    EXPECT_FALSE(panel.toHtml().contains("move:e2e5"));

    QSignalSpy picks(&panel, &BookWidget::move_selected);
    // Only the move: scheme is forwarded, carrying the UCI text; the web link emits nothing.
    emit panel.anchorClicked(QUrl("move:e2e4"));
    emit panel.anchorClicked(QUrl("https://example.org"));
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(picks[0][0].toString(), "e2e4");

    // A book deleted after start-up leaves the empty text.
    QFile::remove(book_);
    // The same panel, asked again, no longer shows the moves it read earlier.
    panel.update_position(start);
    EXPECT_TRUE(panel.toPlainText().trimmed().endsWith("No book moves"));
}

TEST_F(BookWidgetTest, WithoutABookTheOpeningStillShows) {
    chess::Board board;
    // Ruy Lopez move order, played with no book file present.
    for (const char* san : {"e4", "e5", "Nf3", "Nc6", "Bb5"}) board.push_san(san);
    BookWidget panel;
    EXPECT_TRUE(panel.book_path().isEmpty());
    panel.update_position(board);
    const QString text = panel.toPlainText();
    EXPECT_TRUE(text.trimmed().endsWith("No book moves"));
    const auto line = openings::classify(board);
    // The opening line is checked only when classification finds a name; otherwise the test is
    // skipped after the empty-text check.
    if (!line) GTEST_SKIP() << "the build has not staged the opening reference";
    EXPECT_TRUE(text.contains(line->eco + " " + line->opening)) << text.toStdString();
}

TEST_F(BookWidgetTest, ZoomWithoutAPositionKeepsTheEmptyText) {
    BookWidget panel;
    // The size starts at 16, and twenty steps either way stop at 32 and at 10, with no position
    // ever set.
    EXPECT_EQ(panel.font_size(), 16);
    for (int i = 0; i < 20; ++i) panel.zoom_in();
    EXPECT_EQ(panel.font_size(), 32);
    for (int i = 0; i < 20; ++i) panel.zoom_out();
    EXPECT_EQ(panel.font_size(), 10);
    EXPECT_EQ(panel.toPlainText().trimmed(), "No book moves");
    EXPECT_EQ(panel.maximumHeight(), 200);
}

}  // namespace
