// The moves window on real database files: numeric sorting, copying what is
// shown, the CSV export and the games it refuses to show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTableWidget>
#include <QtTest/QTest>

#include "analysis/database_support.h"
#include "chess_gui/analysis/dialogs/moves_view.h"
#include "chess_gui/dialog_folders.h"
#include "chess_gui/analysis/moves_table.h"
#include "chess_gui/scripted_prompts.h"
#include "common/file_size_limit.h"

using namespace analysis;

namespace {

// Twelve plies give two-digit ply numbers, so sorting by column 0 shows whether the table sorts
// numerically or as text, where "9" would come first.
const std::vector<std::string> RUY_LOPEZ{"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7", "Re1", "b5"};

class MovesViewTest : public ::testing::Test {
protected:
    // The game is read back after insertion so that game.plies is exactly what the database stores
    // and moves_csv later rebuilds.
    void SetUp() override {
        AnalysisDatabase db(path);
        game = dbtest::analysed_game(RUY_LOPEZ);
        id = db.insert_measurement(game);
        game = db.get_game(id);
    }
    // Both helpers read the cells in the table's current display order, so results taken after a
    // sort show the sorted view.
    QStringList column(QTableWidget* t, int c) {
        QStringList texts;
        for (int r = 0; r < t->rowCount(); ++r) texts << t->item(r, c)->text();
        return texts;
    }
    QStringList row(QTableWidget* t, int r) {
        QStringList texts;
        for (int c = 0; c < t->columnCount(); ++c) texts << t->item(r, c)->text();
        return texts;
    }

    // folder is declared before path because path's initialiser uses it.
    dbtest::ScratchFolder folder;
    QString path = folder.file("games.db");
    Measurement game;
    GameId id = 0;
    ScriptedPrompts prompts;
};

}  // namespace

TEST_F(MovesViewTest, SortsPliesByValueAndCopiesTheSelectedRowsAsShown) {
    MovesView view(path, id, nullptr, prompts);
    ASSERT_TRUE(view.load());
    EXPECT_EQ(view.windowTitle(), QString::fromUtf8("Moves \u2014 game #%1").arg(id));
    QTableWidget* t = view.table();
    EXPECT_EQ(column(t, 0), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    t->sortItems(0, Qt::DescendingOrder);
    // A numeric descending sort puts 12 first, where a text sort would put 9.
    EXPECT_EQ(column(t, 0).first(), "12");

    // Sorting by column 9 and then selecting row 4 before row 1 checks that the copy follows the
    // display order, not the order of selection: the header line first, then row 1, then row 4,
    // tab separated.
    t->sortItems(9, Qt::AscendingOrder);
    t->clearSelection();
    t->selectRow(4);
    // Switching to MultiSelection makes the second selectRow add to the first selection instead of
    // replacing it.
    t->setSelectionMode(QAbstractItemView::MultiSelection);
    t->selectRow(1);
    const QString want = moves_headers().join('\t') + '\n' + row(t, 1).join('\t') + '\n' + row(t, 4).join('\t');
    t->setFocus();
    QTest::keyClick(t, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), want);

    t->clearSelection();
    // With nothing selected, everything is copied: the header plus 12 rows makes 13 lines joined
    // by 12 newlines, with no newline at the end.
    view.copy_selection();
    EXPECT_EQ(QApplication::clipboard()->text().count('\n'), 12);
    EXPECT_FALSE(QApplication::clipboard()->text().endsWith('\n'));
}

TEST_F(MovesViewTest, ExportsEveryPlyInStoredOrderWhateverTheSorting) {
    MovesView view(path, id, nullptr, prompts);
    ASSERT_TRUE(view.load());
    // The view is sorted descending by column 9, yet the file must still follow the stored ply
    // order.
    view.table()->sortItems(9, Qt::DescendingOrder);
    const QString csv = folder.file("moves.csv");
    // The queued answer is returned as the file picked in the save prompt.
    prompts.file_answers << csv;
    // The proposed file name is moves_game_<id>.csv in the start folder for CSV files; it is
    // recorded as the text of the first prompt.
    const QString proposed = dialog_folders::in_start(dialog_folders::kCsv, QString("moves_game_%1.csv").arg(id));
    view.export_csv();
    EXPECT_EQ(prompts.shown.first().text, proposed);
    EXPECT_EQ(prompts.last_box(), QString("Export complete|Wrote 12 rows to:\n%1").arg(csv));
    EXPECT_EQ(QByteArray::fromStdString(dbtest::read_file(csv)), moves_csv(id, game.plies));

    // A write the disk cuts short (a file-size limit stands in for a full disk) leaves the
    // last export as it was.
    {
        const QByteArray before = QByteArray::fromStdString(dbtest::read_file(csv));
        prompts.file_answers << csv;
        const test_tools::FileSizeLimit limit(64);
        ASSERT_TRUE(limit.held());
        view.export_csv();
        EXPECT_EQ(QByteArray::fromStdString(dbtest::read_file(csv)), before);
    }
    EXPECT_TRUE(prompts.last_box().startsWith("Export failed|")) << prompts.last_box().toStdString();

    // The missing parent folder makes opening the file fail, which reports a failure box as well.
    prompts.file_answers << folder.file("missing/moves.csv");
    view.export_csv();
    EXPECT_TRUE(prompts.last_box().startsWith("Export failed|"));
}

TEST_F(MovesViewTest, GamesWithoutPliesOrUnreadableNeverShowTheTable) {
    // A copy of the analysed game with its plies removed is stored as a second game, so it has
    // header data but nothing for the table.
    Measurement bare = game;
    bare.plies.clear();
    const GameId bare_id = AnalysisDatabase(path).insert_measurement(bare);
    {
        MovesView view(path, bare_id, nullptr, prompts);
        EXPECT_FALSE(view.load());
        EXPECT_EQ(prompts.last_box(), "No moves|This game has no per-move data yet.\n\nIt was imported but not "
                                      "analyzed. Run analysis on it from the Database view first.");
    }
    // Id 9999 is not in the file: load() fails with a box and the view is never shown.
    MovesView missing(path, 9999, nullptr, prompts);
    EXPECT_FALSE(missing.load());
    EXPECT_TRUE(prompts.last_box().startsWith("Load failed|"));
    EXPECT_FALSE(missing.isVisible());
}
