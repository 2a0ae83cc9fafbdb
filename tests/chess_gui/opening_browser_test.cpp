// The opening browser on a small reference of its own: the tree and its
// search, the preview and its steps, the detail panel with and without
// master-game statistics, opening on a game's line, and practising.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "chess_gui/board_widget.h"
#include "chess_gui/dialogs/opening_browser.h"
#include "chess_gui/opening_detail.h"
#include "chess_gui/openings.h"
#include "chesslib/polyglot.h"
#include "isolated_dirs.h"

namespace {

// Plays the space-separated UCI moves from the start position. Each one must be legal, because
// parse_uci is dereferenced without a check.
chess::Board played(const QString& uci) {
    chess::Board board;
    for (const QString& move : uci.split(' ', Qt::SkipEmptyParts)) board.push(*board.parse_uci(move.toStdString()));
    return board;
}

const QString kRuyLopez = "e2e4 e7e5 g1f3 b8c6 f1b5";

// The fixture reference in a scratch resource folder, where a test may add
// a statistics database beside it.
struct Browser : ::testing::Test {
    // Members are built before the constructor body runs, so this folder exists before the copy
    // below writes into it.
    IsolatedDirs dirs;
    Browser() {
        const QString data = paths::resource_dir() + "/chess_gui/data";
        QDir().mkpath(data);
        QFile::copy(QStringLiteral(MAROVANT_FIXTURES "/browser/openings.json"), data + "/openings.json");
        // Drops any reference data cached by an earlier test so that the next browser loads this
        // copy. The destructor does the same for the tests that follow.
        openings::forget_loaded_data();
    }
    ~Browser() override { openings::forget_loaded_data(); }

    // Writes one opening_moves row per move, all keyed to the polyglot key of `position`. White
    // gets games/2, draws 0 and Black the rest, so 600 becomes 300/0/300. The table is created on
    // each call, so a test can call make_stats only once.
    void make_stats(const chess::Board& position, const std::vector<std::pair<const char*, int>>& moves) {
        SQLite::Database db(openings::stats_path().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE opening_moves (zobrist INTEGER, move_uci TEXT, games INTEGER, white INTEGER, "
                "draws INTEGER, black INTEGER)");
        SQLite::Statement insert(db, "INSERT INTO opening_moves VALUES (?, ?, ?, ?, ?, ?)");
        for (const auto& [move, games] : moves) {
            // SQLite integers are signed, so the unsigned key is stored through int64.
            insert.bind(1, static_cast<std::int64_t>(chess::polyglot_key(position)));
            insert.bind(2, move);
            insert.bind(3, games);
            insert.bind(4, games / 2);
            insert.bind(5, 0);
            insert.bind(6, games - games / 2);
            insert.exec();
            // reset lets the same prepared statement be bound and run again for the next row.
            insert.reset();
        }
    }

    static QStringList top_rows(const QTreeWidget* tree) {
        QStringList rows;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) rows << tree->topLevelItem(i)->text(0);
        return rows;
    }
    // The first row of that text, below the row named `under` when given.
    static QTreeWidgetItem* find(QTreeWidget* tree, const QString& text, const QString& under = QString()) {
        // The iterator visits every row, nested rows included, in tree order. When `under` is
        // given, top-level rows never match, because they have no parent.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text && (under.isEmpty() || ((*it)->parent() && (*it)->parent()->text(0) == under)))
                return *it;
        return nullptr;
    }
    static bool any_expanded(QTreeWidget* tree) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->isExpanded()) return true;
        return false;
    }
    // The ASSERT returns only from this helper. A test whose row is missing goes on with no
    // current item and fails on its later checks.
    static void choose(QTreeWidget* tree, const QString& text, const QString& under = QString()) {
        QTreeWidgetItem* item = find(tree, text, under);
        ASSERT_NE(item, nullptr) << text.toStdString();
        tree->setCurrentItem(item);
    }
};

}  // namespace

// The fixture has 14 lines. Four volume rows hold openings, and an opening with several records
// shows the range of their codes, "C60–C78" for the Ruy Lopez.
TEST_F(Browser, TheTreeGroupsByVolumeAndOpeningInCodeOrder) {
    OpeningBrowser browser;
    EXPECT_EQ(browser.windowTitle(), "Opening reference");
    EXPECT_EQ(browser.count_label->text(), "14 lines");
    EXPECT_EQ(top_rows(browser.tree),
              (QStringList{QString::fromUtf8("A \u2014 Flank openings"), QString::fromUtf8("B \u2014 Semi-open games"),
                           QString::fromUtf8("C \u2014 Open games and French"),
                           QString::fromUtf8("D \u2014 Closed and semi-closed games")}));
    QTreeWidgetItem* open_games = browser.tree->topLevelItem(2);
    QStringList names;
    for (int i = 0; i < open_games->childCount(); ++i) names << open_games->child(i)->text(0);
    EXPECT_EQ(names, (QStringList{"Bishop's opening", "King's knight opening", "King's pawn game", "Ruy Lopez"}));

    QTreeWidgetItem* ruy = find(browser.tree, "Ruy Lopez");
    ASSERT_NE(ruy, nullptr);
    EXPECT_EQ(ruy->text(1), QString::fromUtf8("C60\u2013C78"));
    ASSERT_EQ(ruy->childCount(), 3);
    EXPECT_EQ(ruy->child(0)->text(0), "Main line");
    EXPECT_EQ(ruy->child(0)->text(1), "C60");
    EXPECT_EQ(ruy->child(1)->text(0), "Berlin defence");
    EXPECT_EQ(ruy->child(2)->text(0), "Morphy defence");

    // A single record is the opening's own row.
    QTreeWidgetItem* english = find(browser.tree, "English opening");
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english->childCount(), 0);
    EXPECT_EQ(english->text(1), "A10");
    // With no search, every row starts collapsed.
    EXPECT_FALSE(any_expanded(browser.tree));
}

// " S " has one character once trimmed, which is below the minimum, so the full collapsed tree
// stays. "B90" matches a code: two lines under Sicilian, and the Sicilian row shows just B90 as
// its code. A query with no match empties the tree.
TEST_F(Browser, SearchNeedsTwoCharactersAndShowsItsResultExpanded) {
    OpeningBrowser browser;
    browser.search_edit->setText(" S ");
    EXPECT_EQ(browser.count_label->text(), "14 lines");
    EXPECT_FALSE(any_expanded(browser.tree));

    browser.search_edit->setText("B90");
    EXPECT_EQ(browser.count_label->text(), "2 lines");
    EXPECT_EQ(top_rows(browser.tree), QStringList{QString::fromUtf8("B \u2014 Semi-open games")});
    QTreeWidgetItem* sicilian = find(browser.tree, "Sicilian");
    ASSERT_NE(sicilian, nullptr);
    EXPECT_EQ(sicilian->childCount(), 2);
    EXPECT_TRUE(sicilian->isExpanded());
    EXPECT_EQ(sicilian->text(1), "B90");

    browser.search_edit->setText("zz-nothing");
    EXPECT_EQ(browser.count_label->text(), "0 lines");
    EXPECT_EQ(browser.tree->topLevelItemCount(), 0);
}

TEST_F(Browser, ChoosingALineShowsItsEndAndTheStepsMoveThePreview) {
    OpeningBrowser browser;
    EXPECT_FALSE(browser.practise_button->isEnabled());
    // With no line chosen, the step buttons leave the preview at ply 0.
    browser.last_button->click();  // nothing shown: nothing to step
    EXPECT_EQ(browser.shown_ply(), 0);

    // Choosing a row shows the line's final position, highlights its last move and counts its
    // plies in the hint. The detail text is saved so the test can check later that stepping leaves
    // the panel alone.
    choose(browser.tree, "Main line", "Ruy Lopez");  // 5 plies
    ASSERT_TRUE(browser.shown_line());
    EXPECT_EQ(browser.shown_line()->uci, kRuyLopez);
    EXPECT_EQ(browser.preview->board.fen(), played(kRuyLopez).fen());
    EXPECT_EQ(browser.preview->last_move, chess::Move::from_uci("f1b5"));
    EXPECT_EQ(browser.hint_label->text(), QString::fromUtf8("5 moves played \u2014 Black to move next"));
    EXPECT_TRUE(browser.practise_button->isEnabled());
    const QString detail = browser.detail->toPlainText();

    browser.first_button->click();
    EXPECT_EQ(browser.preview->board.fen(), chess::Board().fen());
    EXPECT_FALSE(browser.preview->last_move);
    // Stepping back from ply 0 stays at 0.
    browser.back_button->click();
    EXPECT_EQ(browser.shown_ply(), 0);
    browser.forward_button->click();
    EXPECT_EQ(browser.preview->last_move, chess::Move::from_uci("e2e4"));
    browser.last_button->click();
    EXPECT_EQ(browser.shown_ply(), 5);
    EXPECT_EQ(browser.preview->board.fen(), played(kRuyLopez).fen());
    EXPECT_EQ(browser.detail->toPlainText(), detail);  // the panel stays with the line's end
    EXPECT_EQ(browser.first_button->focusPolicy(), Qt::NoFocus);
}

TEST_F(Browser, ABrokenLineStopsThePreviewAtItsFirstBadMove) {
    OpeningBrowser browser;
    // The preview plays the line's moves only up to its first bad one.
    choose(browser.tree, "Broken line");
    EXPECT_EQ(browser.preview->board.move_stack().size(), 1u);
    EXPECT_EQ(browser.hint_label->text(), QString::fromUtf8("2 moves played \u2014 White to move next"));
}

TEST_F(Browser, MasterGameStatisticsFillTheDetailPanel) {
    // The rows have to exist before the browser is built. A database first seen as missing stays
    // missing for the run until forget_loaded_data is called. The counts 600 and 400 give the
    // total of "1,000 games" and shares of 60% and 40%.
    make_stats(played(kRuyLopez), {{"a7a6", 600}, {"g8f6", 400}});
    OpeningBrowser browser;
    choose(browser.tree, "Main line", "Ruy Lopez");
    const QString text = browser.detail->toPlainText();
    EXPECT_TRUE(text.startsWith("C60")) << text.toStdString();
    EXPECT_TRUE(text.contains("Ruy Lopez"));
    EXPECT_TRUE(text.contains("1.e4 e5 2.Nf3 Nc6 3.Bb5"));
    EXPECT_TRUE(text.contains("Played from this position (1,000 games)")) << text.toStdString();
    EXPECT_TRUE(text.contains("a6")) << text.toStdString();
    EXPECT_TRUE(text.contains("600")) << text.toStdString();
    EXPECT_TRUE(text.contains("60%"));
    EXPECT_TRUE(text.contains("40%"));
    // When statistics are shown, the list of continuation lines is left out.
    EXPECT_FALSE(text.contains("Continues into"));
}

TEST_F(Browser, WithoutStatisticsTheContinuationsShowInMoveOrder) {
    OpeningBrowser browser;
    choose(browser.tree, "King's pawn game");
    const QString text = browser.detail->toPlainText();
    // With no database, the continuation lines are listed by their next move, so f1c4 comes before
    // g1f3, each with its name and code.
    EXPECT_TRUE(text.contains("Continues into")) << text.toStdString();
    EXPECT_FALSE(text.contains("Played from this position"));
    const int bishop = text.indexOf("f1c4"), knight = text.indexOf("g1f3");
    EXPECT_GE(bishop, 0);
    EXPECT_GT(knight, bishop);
    EXPECT_TRUE(text.contains("Bishop's opening"));
    EXPECT_TRUE(text.contains("C40"));
}

TEST_F(Browser, NamesFromTheDataFileAreShownAsText) {
    OpeningBrowser browser;
    // The name in the data file holds '&' and '<', which must reach the panel as text and not as
    // markup.
    choose(browser.tree, "Réti & <Zukertort>");
    EXPECT_TRUE(browser.detail->toPlainText().contains("Réti & <Zukertort>, <b>bold</b> & co"))
        << browser.detail->toPlainText().toStdString();
}

TEST_F(Browser, OpensOnTheLineOfTheGameItWasGiven) {
    // A game's board is classified, its opening name goes into the search box and the matching row
    // is selected, here the B90 Najdorf line.
    OpeningBrowser najdorf(nullptr, played("e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 c1e3 e7e5"));
    EXPECT_EQ(najdorf.search_edit->text(), "Sicilian");
    ASSERT_EQ(najdorf.tree->selectedItems().size(), 1);
    EXPECT_EQ(najdorf.tree->selectedItems().first()->text(0), "Najdorf, English attack");
    ASSERT_TRUE(najdorf.shown_line());
    EXPECT_EQ(najdorf.shown_line()->eco, "B90");

    // An opening of one record has its name in the row: shown without a selection.
    OpeningBrowser english(nullptr, played("c2c4 e7e5"));
    EXPECT_EQ(english.search_edit->text(), "English opening");
    EXPECT_TRUE(english.tree->selectedItems().isEmpty());
    ASSERT_TRUE(english.shown_line());
    EXPECT_EQ(english.shown_line()->eco, "A10");

    // A position in no line leaves the search empty, the tree full and nothing shown.
    OpeningBrowser unknown(nullptr, played("a2a3"));
    EXPECT_TRUE(unknown.search_edit->text().isEmpty());
    EXPECT_EQ(unknown.count_label->text(), "14 lines");
    EXPECT_TRUE(unknown.tree->selectedItems().isEmpty());
    EXPECT_FALSE(unknown.shown_line());
}

// Closing rejects the dialog and leaves practice_line empty. Practising accepts it with the chosen
// line, the Berlin defence as C65 and six plies.
TEST_F(Browser, PractisingAcceptsWithTheLineAndClosingLeavesNone) {
    OpeningBrowser closed;
    choose(closed.tree, "Berlin defence");
    closed.close_button->click();
    EXPECT_EQ(closed.result(), QDialog::Rejected);
    EXPECT_FALSE(closed.practice_line);

    OpeningBrowser practised;
    choose(practised.tree, "Berlin defence");
    practised.practise_button->click();
    EXPECT_EQ(practised.result(), QDialog::Accepted);
    ASSERT_TRUE(practised.practice_line);
    EXPECT_EQ(practised.practice_line->eco, "C65");
    EXPECT_EQ(practised.practice_line->uci, "e2e4 e7e5 g1f3 b8c6 f1b5 g8f6");
}

TEST(OpeningDetail, ShareBarsAndPercentsFollowTheTotal) {
    const openings::OpeningLine line{"e2e4", "B00", "King's pawn", std::nullopt, std::nullopt};
    std::vector<openings::OpeningMoveStat> stats(3);
    // The games add up to 1000.
    const std::pair<const char*, qint64> rows[] = {{"c5", 600}, {"e5", 399}, {"a6", 1}};
    for (size_t i = 0; i < 3; ++i) {
        stats[i].san = rows[i].first;
        stats[i].games = rows[i].second;
        stats[i].score = 50;
    }
    const QString html = opening_detail::html(line, stats, {}, {"#111111", "#222222", "#333333"});
    const auto bar = [&](int nbsp) {
        return QStringLiteral("background-color:#333333;\">") + QStringLiteral("&nbsp;").repeated(nbsp) + "</span>";
    };
    // The bar width in non-breaking spaces is the whole part of the percentage divided by five,
    // with a minimum of one: 600 gives 60/5 = 12, 399 gives 39.9/5 = 7.98 and so 7, and 1 gives
    // 0.02, raised to 1. The third colour is the bar colour.
    EXPECT_TRUE(html.contains(bar(12)));  // 60 %
    EXPECT_TRUE(html.contains(bar(7)));   // 39.9 %: whole part of a fifth
    EXPECT_TRUE(html.contains(bar(1)));   // 0.1 %: never less than one
    // Percent labels are rounded instead: 39.9 becomes "40%" and 0.1 becomes "0%".
    EXPECT_TRUE(html.contains(">40%<"));
    EXPECT_TRUE(html.contains(">0%<"));
    EXPECT_TRUE(html.contains("(1,000 games)"));

    // Copies the last entry to make twelve entries, yet the table shows only ten rows.
    stats.resize(12, stats.back());
    const QString capped = opening_detail::html(line, stats, {}, {"#111111", "#222222", "#333333"});
    EXPECT_EQ(capped.count("<tr>"), 10);
}
