// The paged game table: pages of 200 rows, six kept, sorting in the database,
// and the cell texts of analysed and imported games.
#include <gtest/gtest.h>

#include <QFile>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <set>

#include "chess_gui/analysis/dialogs/database_model.h"
#include "database_support.h"

using namespace analysis;

namespace {

// A database of `n` imported games; every game's White is "W{id mod ties}".
QString database_of(const dbtest::ScratchFolder& dir, int n, int ties = 1000000) {
    // All n rows go in under one transaction. With ties at 2 the Whites alternate, "W1" for odd
    // ids and "W0" for even; the default keeps each name distinct for any n below a million.
    const QString path = dir.file("games.db");
    AnalysisDatabase::create_database(path);
    SQLite::Database db = dbtest::raw(path);
    SQLite::Transaction tx(db);
    SQLite::Statement insert(db, "INSERT INTO games (white, black, n_plies, is_analyzed) VALUES (?, 'B', 40, 0)");
    for (int i = 1; i <= n; ++i) {
        insert.bind(1, "W" + std::to_string(i % ties));
        insert.exec();
        insert.reset();
    }
    tx.commit();
    return path;
}

}  // namespace

TEST(GameTableModel, RowsArePagedAndTheLeastRecentlyUsedPageIsDropped) {
    dbtest::ScratchFolder dir;
    // 1500 rows fill seven pages of PAGE_SIZE and half an eighth.
    GameTableModel model(database_of(dir, 1500));
    ASSERT_EQ(model.rowCount(), 1500);
    EXPECT_EQ(model.game_id_at(0), 1500);  // newest first
    // Row 199 is the last of page 0 (1500 − 199 = 1301); row 200 opens page 1 and costs a second
    // load.
    EXPECT_EQ(model.game_id_at(199), 1301);
    EXPECT_EQ(model.page_loads(), 1);
    EXPECT_EQ(model.game_id_at(200), 1300);
    EXPECT_EQ(model.page_loads(), 2);

    // Loads pages 2 to 5, six pages in all, as many as are kept.
    for (int page = 2; page < 6; ++page) model.game_id_at(page * PAGE_SIZE);
    model.game_id_at(0);  // page 0 used again: page 1 is now the oldest
    EXPECT_EQ(model.page_loads(), 6);
    model.game_id_at(6 * PAGE_SIZE);  // a seventh page
    EXPECT_EQ(model.page_loads(), 7);
    model.game_id_at(5);
    EXPECT_EQ(model.page_loads(), 7) << "page 0 stays";
    model.game_id_at(250);
    EXPECT_EQ(model.page_loads(), 8) << "page 1 was dropped and is read again";
    // Rows outside 0 to 1499 give an empty result.
    EXPECT_FALSE(model.game_id_at(1500));
    EXPECT_FALSE(model.game_id_at(-1));
}

TEST(GameTableModel, AnUnreadableFileGivesEmptyCellsUntilItIsBack) {
    dbtest::ScratchFolder dir;
    const QString path = database_of(dir, 3);
    GameTableModel model(path);
    ASSERT_EQ(model.rowCount(), 3);
    const QString saved = dir.file("saved.db");
    ASSERT_TRUE(QFile::rename(path, saved));
    // The old database's WAL and shared-memory files go too, so the text stands alone under the
    // path.
    QFile::remove(path + "-wal");
    QFile::remove(path + "-shm");
    dbtest::write_file(path, "this is not a database at all, just text padded out to look like a file........");
    // On the unreadable file, data() gives an invalid QVariant rather than throwing.
    EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(saved, path));
    // With the file back, row 0, column 0 shows the newest game's id, 3.
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "3");

    dbtest::write_file(dir.file("junk.db"), "garbage garbage garbage garbage garbage garbage garbage garbage");
    GameTableModel junk(dir.file("junk.db"));
    // A file that is no database gives a model with no rows.
    EXPECT_EQ(junk.rowCount(), 0);
}

TEST(GameTableModel, CellTexts) {
    GameSummary g;
    g.game_id = 7;
    g.white = "A";
    g.is_analyzed = true;
    g.white_gsr_overall = 0.0;
    g.white_ome = 412.6;
    g.black_gsr_overall = 0.0;
    g.black_ome = 0.0;
    g.engine_id = "Marovant 1";
    g.engine_multipv = 1;
    struct Case {
        int column;
        const char* text;
    };
    // With White's GSR at 0, column 9 shows White's OME rounded (412.6 → 413); column 10 shows the
    // dash; multipv 1 reads "imperfect".
    for (const Case& c : {Case{0, "7"}, Case{1, "Analyzed"}, Case{2, "A"}, Case{9, "413"}, Case{10, "\u2014"},
                          Case{11, "Marovant 1"}, Case{12, "imperfect"}})
        EXPECT_EQ(game_cell_text(g, c.column), QString::fromUtf8(c.text)) << c.column;
    g.engine_multipv = 3;
    g.white_gsr_overall = 1500.4;
    // Once White's GSR is set, column 9 shows it instead of the OME, and multipv 3 reads
    // "perfect".
    EXPECT_EQ(game_cell_text(g, 12), "perfect");
    EXPECT_EQ(game_cell_text(g, 9), "1500");
    g.white_gsr_overall = 1500.5;  // ties round to even, as in every analysis window
    EXPECT_EQ(game_cell_text(g, 9), "1500");
    g.white_gsr_overall = 1501.5;
    EXPECT_EQ(game_cell_text(g, 9), "1502");

    g.is_analyzed = false;
    EXPECT_EQ(game_cell_text(g, 1), "Imported");
    // An imported game shows the dash in all four analysis columns, whatever values it holds.
    for (int column : {9, 10, 11, 12}) EXPECT_EQ(game_cell_text(g, column), QString(QChar(0x2014))) << column;
}

TEST(GameTableModel, SortingKeepsTheCountAndTiesArePagedOnce) {
    dbtest::ScratchFolder dir;
    // Ties at 2 give 225 "W1" games and 225 "W0" games.
    GameTableModel model(database_of(dir, 450, 2));  // two names: ties everywhere
    GameFilters filters;
    filters.white = "W1";
    model.set_filters(filters);
    ASSERT_EQ(model.rowCount(), 225);
    const int counts = model.counts();
    model.set_sort(2, Qt::AscendingOrder);
    EXPECT_EQ(model.rowCount(), 225);
    EXPECT_EQ(model.counts(), counts) << "sorting does not count again";
    // Clearing the filters brings back all 450 rows, still sorted on column 2, White's name.
    model.set_filters({});
    model.set_sort(99, Qt::DescendingOrder);  // ignored
    EXPECT_EQ(model.sort_column(), 2);

    std::set<GameId> seen;
    GameId previous_tie_id = 0;
    // Every row is read through the pages; the set proves each game appears exactly once, and
    // among consecutive "W0" rows ids rise, so ties keep one order from page to page.
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto g = model.game_summary_at(row);
        ASSERT_TRUE(g);
        seen.insert(g->game_id);
        if (row > 0 && g->white == "W0" && model.game_summary_at(row - 1)->white == "W0") {
            EXPECT_GT(g->game_id, previous_tie_id);
        }
        previous_tie_id = g->game_id;
    }
    EXPECT_EQ(seen.size(), 450u);
    // "W0" sorts before "W1", so the ascending sort starts with it.
    EXPECT_EQ(model.game_summary_at(0)->white, "W0");
}
