// The Analysis menu's windows on analysed games, on a real current database:
// Players (and a player's games in the browser), Compare modes, and a stored
// game's moves table.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "analysis/database_support.h"
#include "chess_gui/analysis/dialogs/compare_view.h"
#include "chess_gui/analysis/dialogs/database_view.h"
#include "chess_gui/analysis/dialogs/moves_view.h"
#include "chess_gui/analysis/dialogs/player_view.h"
#include "chess_gui/db_manager.h"
#include "chess_gui/main_window.h"
#include "isolated_dirs.h"
#include "scripted_prompts.h"

using namespace analysis;

namespace {

// Each test gets its own directories and scratch folder. SetUp makes current.db the current
// database, stores one analysed game (Anderssen vs Tal), and imports a one-game PGN whose game has
// no analysed moves.
class MainWindowViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_manager::instance().set_current(path);
        AnalysisDatabase db(path);
        analysed = db.insert_measurement(dbtest::analysed_game(dbtest::SCHOLARS_MATE, "Anderssen", "Tal"));
        dbtest::write_file(folder.file("one.pgn"), "[White \"Imported\"]\n[Black \"Tal\"]\n\n1. e4 e5 *\n");
        // at(0) throws if the import adds no game, so the fixture fails early instead of keeping
        // an id of 0.
        imported = db.import_pgn_file(folder.file("one.pgn")).new_ids.at(0);
        // Message boxes and file questions go to the scripted prompts, which record what was
        // shown.
        w.set_prompts(&prompts);
    }
    // The titles of the dialogs run, in order; `act` handles each one.
    void run_with(std::function<void(QDialog&)> act = {}) {
        // Dialogs are never run modally. The hook records the title, runs `act`, and reports
        // Accepted. A dialog opened from inside `act` goes through the same hook, so `titles`
        // fills in the order the dialogs open, nested ones included.
        w.run_dialog = [this, act](QDialog& d) {
            titles << d.windowTitle();
            if (act) act(d);
            return int(QDialog::Accepted);
        };
    }

    IsolatedDirs dirs;
    dbtest::ScratchFolder folder;
    // This initialiser uses `folder`, so `folder` must stay declared above `path`.
    QString path = folder.file("current.db");
    GameId analysed = 0;
    GameId imported = 0;
    ScriptedPrompts prompts;
    MainWindow w;
    QStringList titles;
};

}  // namespace

TEST_F(MainWindowViewsTest, PlayersAndCompareModesAreEnabledAndOpenTheirWindows) {
    ASSERT_TRUE(w.actions["Players..."]->isEnabled());
    ASSERT_TRUE(w.actions["Compare modes..."]->isEnabled());
    run_with();
    w.actions["Players..."]->trigger();
    w.actions["Compare modes..."]->trigger();
    // The titles follow the order in which the actions were triggered.
    EXPECT_EQ(titles, (QStringList{QString::fromUtf8("Players \u2014 MAROVANT"),
                                   QString::fromUtf8("Compare modes \u2014 perfect vs imperfect")}));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(MainWindowViewsTest, APlayersGamesOpenInTheBrowserWhichOffersTheirMoves) {
    QString filter;
    run_with([&](QDialog& d) {
        // Selects the Tal entry by its user-role data. view_games then opens the browser through
        // the same hook, nested inside this dialog.
        if (auto* players = qobject_cast<PlayerView*>(&d)) {
            for (int i = 0; i < players->player_list()->count(); ++i)
                if (players->player_list()->item(i)->data(Qt::UserRole).toString() == "Tal")
                    players->player_list()->item(i)->setSelected(true);
            players->view_games();
        } else if (auto* browser = qobject_cast<DatabaseView*>(&d)) {
            // The browser opens already filtered on the chosen player.
            filter = browser->player_edit->text();
            ASSERT_TRUE(browser->view_moves_button->isEnabled());
            // The signal opens the moves view from inside the browser, so its parent is the
            // browser, which was the second dialog shown.
            emit browser->game_view_moves_requested(analysed);
        } else if (auto* moves = qobject_cast<MovesView*>(&d)) {
            EXPECT_EQ(moves->parentWidget()->windowTitle(), titles[1]);
            EXPECT_EQ(moves->table()->rowCount(), 7);
        }
    });
    w.on_players();
    // Three titles: players, then the browser, then the moves view.
    ASSERT_EQ(titles.size(), 3);
    EXPECT_EQ(filter, "Tal");
    EXPECT_EQ(titles[2], QString::fromUtf8("Moves \u2014 game #%1").arg(analysed));
}

TEST_F(MainWindowViewsTest, AGameWithoutAnalysedMovesShowsNoTable) {
    run_with();
    w.show_game_moves(imported);
    EXPECT_TRUE(titles.isEmpty());
    // The imported game opens no dialog and shows a "No moves" message box instead. last_box gives
    // "title|text".
    EXPECT_TRUE(prompts.last_box().startsWith("No moves|"));
    w.show_game_moves(analysed);
    EXPECT_EQ(titles, QStringList{QString::fromUtf8("Moves \u2014 game #%1").arg(analysed)});
}
