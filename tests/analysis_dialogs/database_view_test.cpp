// The database browser on real database files with scripted answers: the
// selection and its actions, the row menu, copy and move, the searches and the
// filters, switching databases, and the layout it keeps.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "analysis/database_support.h"
#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/dialogs/database_model.h"
#include "chess_gui/analysis/dialogs/database_preview.h"
#include "chess_gui/analysis/dialogs/edit_metadata_dialog.h"
#include "chess_gui/analysis/dialogs/database_view.h"
#include "chess_gui/board_widget.h"
#include "chess_gui/move_list_widget.h"
#include "chess_gui/db_manager.h"
#include "chess_gui/dialog_folders.h"
#include "chess_gui/layout_prefs.h"
#include "chess_gui/isolated_dirs.h"
#include "chess_gui/scripted_prompts.h"

using analysis::AnalysisDatabase;
using analysis::DatabaseView;
using analysis::GameId;

namespace {

// A game whose White and date set it apart from the others.
QByteArray game_pgn(int n, const QString& date = "2024.05.06") {
    // The third argument picks Black's third move: odd n plays 3... a6 and even n plays 3... a5,
    // so neighbouring games differ in their moves as well as in White and date; for example, n = 2
    // gives White "Player2" and ends 3. Bb5 a5.
    return QString("[White \"Player%1\"]\n[Black \"Opponent\"]\n[Date \"%2\"]\n[Result \"1-0\"]\n\n"
                   "1. e4 e5 2. Nf3 Nc6 3. Bb5 a%3 1-0\n\n")
        .arg(n)
        .arg(date)
        .arg(n % 2 ? 6 : 5)
        .toUtf8();
}

// Each test gets its own isolated directories, a temporary folder for its databases and PGN files,
// and scripted prompts that record every box shown and answer file and yes/no questions from
// preset values.
class DatabaseViewTest : public ::testing::Test {
protected:
    // Declared first, so it is built before, and torn down after, the temporary folder and the
    // prompts.
    IsolatedDirs dirs;
    QTemporaryDir files;
    ScriptedPrompts prompts;

    // Returns the written file's path, which tests pass on as a file answer or an import source.
    QString write(const QString& name, const QByteArray& text) { return dbtest::write_file(files, name, text); }
    // A database of `n` imported games; returns its ids, oldest first.
    std::vector<GameId> fill(const QString& path, int n) {
        // All n games go into one PGN text, so a single import stores them with consecutive new
        // ids.
        QByteArray text;
        for (int i = 1; i <= n; ++i) text += game_pgn(i);
        // The database object is local, so it goes out of scope on return, before any view opens
        // the same file.
        AnalysisDatabase db(path);
        // The PGN file is named after the database, so "games.db" imports from "games.pgn" in the
        // same temporary folder.
        return db.import_pgn_file(write(QFileInfo(path).baseName() + ".pgn", text)).new_ids;
    }
    // The table row of a game (rows are newest first).
    static QPoint row_point(DatabaseView& view, int row) {
        // Takes the centre of the row's first cell; tests that click rows show the view first so
        // the table has been laid out.
        return view.table->visualRect(view.model()->index(row, 0)).center();
    }
    // Tests use this to add rows to the selection one at a time, and the order of these clicks is
    // the order selected_games() reports.
    static void ctrl_click(DatabaseView& view, int row) {
        QTest::mouseClick(view.table->viewport(), Qt::LeftButton, Qt::ControlModifier, row_point(view, row));
    }
    // A click without modifiers makes a new selection of just that row.
    static void click(DatabaseView& view, int row) {
        QTest::mouseClick(view.table->viewport(), Qt::LeftButton, Qt::NoModifier, row_point(view, row));
    }
    static QStringList menu_texts(QMenu& menu) {
        QStringList texts;
        // Separators become "|", so one string list shows both the entries and the menu's
        // grouping.
        for (QAction* a : menu.actions()) texts << (a->isSeparator() ? "|" : a->text());
        return texts;
    }
    static void trigger(QMenu& menu, const QString& text) {
        // Every action with that text is triggered, not just the first one; an unknown text does
        // nothing.
        for (QAction* a : menu.actions())
            if (a->text() == text) a->trigger();
    }
};

TEST_F(DatabaseViewTest, WithoutASelectionEveryActionExplainsItselfAndSendsNothing) {
    const QString path = files.filePath("games.db");
    fill(path, 2);
    DatabaseView view(path, nullptr, &prompts);
    // All served flags are set, so the refusals below come from the empty selection alone.
    view.set_served({true, true, true});
    QSignalSpy open(&view, &DatabaseView::game_open_requested);
    QSignalSpy analyse(&view, &DatabaseView::game_analyze_requested);
    QSignalSpy moves(&view, &DatabaseView::game_view_moves_requested);
    view.open_selected();
    view.analyze_selected();
    view.view_moves_selected();
    view.edit_metadata_selected();
    view.delete_selected();
    view.export_selected();
    view.copy_selected_to_database(false);
    QStringList boxes;
    // Title and text are joined so that one list checks both the wording and the order of the
    // boxes.
    for (const auto& s : prompts.shown) boxes << s.title + "|" + s.text;
    EXPECT_EQ(boxes, (QStringList{"Open game|Select a row first.", "Analyze|Select a row first.",
                                  "View moves|Select a row first.", "Edit metadata|Select a row first.",
                                  "Delete game|Select a row first.",
                                  "Export to PGN|Select one or more rows first (Ctrl+click or Shift+click for "
                                  "multiple).",
                                  "Copy to database|Select one or more rows first."}));
    // The three signal counts are summed, so any single emitted request makes this fail.
    EXPECT_EQ(open.count() + analyse.count() + moves.count(), 0);
}

TEST_F(DatabaseViewTest, TheFirstSelectedGameIsTheFirstRowClickedAndAnalysisRequestsFollowTheCount) {
    const QString path = files.filePath("games.db");
    fill(path, 8);
    DatabaseView view(path, nullptr, &prompts);
    view.set_served({true, true, true});
    view.show();
    QSignalSpy one(&view, &DatabaseView::game_analyze_requested);
    QSignalSpy batch(&view, &DatabaseView::games_analyze_batch_requested);
    // Ids are read before any click; because rows run newest first, row 5 is an older game than
    // row 2.
    const GameId row5 = *view.model()->game_id_at(5);
    const GameId row2 = *view.model()->game_id_at(2);

    // A single selected game takes the one-game path: one game_analyze_requested carrying that id.
    ctrl_click(view, 5);
    view.analyze_selected();
    ASSERT_EQ(one.count(), 1);
    EXPECT_EQ(one[0][0].value<GameId>(), row5);

    // With two games selected, the batch signal is used instead and the one-game count stays at 1;
    // the batch lists the ids in click order, row 5 before row 2.
    ctrl_click(view, 2);
    EXPECT_EQ(view.selected_games(), (std::vector<GameId>{row5, row2}));
    view.analyze_selected();
    EXPECT_EQ(one.count(), 1);
    ASSERT_EQ(batch.count(), 1);
    EXPECT_EQ(batch[0][0].value<QList<GameId>>(), (QList<GameId>{row5, row2}));

    // A shift-click range joins top to bottom after the rows already chosen.
    view.table->selectionModel()->clearSelection();
    // A plain click on row 6 and a shift-click on row 4 select rows 4 to 6; the expected order is
    // the anchor row 6 first, then 4 and 5.
    QTest::mouseClick(view.table->viewport(), Qt::LeftButton, Qt::NoModifier, row_point(view, 6));
    QTest::mouseClick(view.table->viewport(), Qt::LeftButton, Qt::ShiftModifier, row_point(view, 4));
    std::vector<GameId> expected{*view.model()->game_id_at(6), *view.model()->game_id_at(4),
                                 *view.model()->game_id_at(5)};
    EXPECT_EQ(view.selected_games(), expected);
}

TEST_F(DatabaseViewTest, DeleteSelectedAsksAboutTheFirstGameOnlyAndDeletesIt) {
    const QString path = files.filePath("games.db");
    fill(path, 4);
    DatabaseView view(path, nullptr, &prompts);
    view.show();
    // The rows are clicked in the order 1, 0, 3, so row 1 is the first selected game and the only
    // one named in the question.
    for (int row : {1, 0, 3}) ctrl_click(view, row);
    const GameId first = *view.model()->game_id_at(1);
    // With "No" answered, the table must still hold all four rows; with "Yes", exactly one game
    // goes, leaving 3 even though three rows were selected.
    prompts.yes = false;
    view.delete_selected();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, QString("Delete game #%1 from the database?\n\nThe per-move analysis will be "
                                             "removed. The original PGN/log file is not affected.")
                                         .arg(first));
    EXPECT_EQ(prompts.shown[0].default_button, "No");
    EXPECT_EQ(view.model()->rowCount(), 4);
    prompts.yes = true;
    view.delete_selected();
    EXPECT_EQ(view.model()->rowCount(), 3);
    // Looking up the deleted id in a fresh connection must throw, which shows the row is gone from
    // the file and not only from the model.
    EXPECT_THROW(AnalysisDatabase(path).get_game(first), std::exception);
    EXPECT_TRUE(view.stats_label->text().startsWith("3 games  "));
}

TEST_F(DatabaseViewTest, TheRowMenuNarrowsTheSelectionAndOffersWhatTheGameAllows) {
    const QString path = files.filePath("games.db");
    const std::vector<GameId> ids = fill(path, 3);
    // ids[2] is the newest game, so after this update the analysed game sits in row 0.
    AnalysisDatabase(path).conn().exec("UPDATE games SET is_analyzed = 1 WHERE id = " + std::to_string(ids[2]));
    const QString target = files.filePath("target.db");
    AnalysisDatabase::create_database(target);
    DatabaseView view(path, nullptr, &prompts);
    // The third served flag is off; the menu check below expects "View moves table..." to be
    // disabled for that reason.
    view.set_served({true, true, false});
    view.show();
    QStringList seen;
    // run_menu stands in for showing the menu: it records the entries and triggers the copy, so
    // one show_row_menu call drives the whole copy.
    view.run_menu = [&](QMenu& menu, const QPoint&) {
        seen = menu_texts(menu);
        for (QAction* a : menu.actions()) {
            if (a->text() == "View moves table...") {
                EXPECT_FALSE(a->isEnabled()) << "not served";
            }
        }
        trigger(menu, "Copy to database...");
    };
    // Row 1 holds ids[1]; a right-click there narrows the three-row selection to that game alone.
    for (int row : {0, 1, 2}) ctrl_click(view, row);
    prompts.file_answers = QStringList{target};
    view.show_row_menu(row_point(view, 1));
    EXPECT_EQ(view.selected_games(), std::vector<GameId>{ids[1]});
    // An unanalysed game offers only "Analyze game..." in its first group, with no open or
    // view-moves entries.
    EXPECT_EQ(seen, (QStringList{"Analyze game...", "|", "Copy to database...", "Move to database...", "|",
                                 "Edit metadata...", "Delete game"}));
    EXPECT_EQ(prompts.last_box(), "Copy to database|Copied 1 game(s).");
    EXPECT_EQ(AnalysisDatabase(target).count_games(), 1);

    // No target is queued for the copy that the stub triggers again on the next menu.
    prompts.file_answers.clear();
    view.show_row_menu(row_point(view, 0));  // the newest game, the analysed one
    // The analysed game leads with open and view-moves entries, and its analyse entry reads
    // "Re-analyze".
    EXPECT_EQ(seen.mid(0, 3), (QStringList{"Open game view", "View moves table...", "Re-analyze game..."}));
    // A right-click with Ctrl held keeps the selection.
    for (int row : {1, 2}) ctrl_click(view, row);
    QContextMenuEvent with_ctrl(QContextMenuEvent::Mouse, row_point(view, 2), QPoint(), Qt::ControlModifier);
    QApplication::sendEvent(view.table->viewport(), &with_ctrl);
    EXPECT_EQ(view.selected_games().size(), 3u);
    const int boxes = prompts.shown.size();
    // A point two pixels above the viewport's bottom lies below the three rows, so no game is
    // under it and no box may appear.
    view.show_row_menu(QPoint(5, view.table->viewport()->height() - 2));  // below the rows
    EXPECT_EQ(prompts.shown.size(), boxes);
}

TEST_F(DatabaseViewTest, MovingGamesDeletesOnlyWhatReachedTheTarget) {
    const QString path = files.filePath("games.db");
    fill(path, 2);
    GameId bare = 0;
    {
        AnalysisDatabase db(path);
        // This game has no PGN text and 0 plies; the copy below counts only the two PGN games as
        // copied and reports errors, and this game must stay in the source.
        db.conn().exec("INSERT INTO games (white, black, n_plies, is_analyzed) VALUES ('No', 'Pgn', 0, 0)");
        bare = db.conn().getLastInsertRowid();
    }
    const QString target = files.filePath("target.db");
    AnalysisDatabase::create_database(target);
    const QString link = files.filePath("link.db");
    // The link gives a different path to the same file, and the view still refuses it as the same
    // database.
    ASSERT_TRUE(QFile::link(path, link));
    DatabaseView view(path, nullptr, &prompts);
    view.show();
    for (int row : {0, 1, 2}) ctrl_click(view, row);

    // One answer is used per call, in order: the link, then a text file, then the real target.
    prompts.file_answers = QStringList{link, write("text.db", "not a database"), target};
    view.copy_selected_to_database(true);
    EXPECT_EQ(prompts.last_box(), "Copy to database|Target is the same database.");
    view.copy_selected_to_database(true);
    EXPECT_EQ(prompts.last_box(), "Copy to database|Target is not a valid database.");
    EXPECT_EQ(prompts.shown.last().kind, "critical");
    view.copy_selected_to_database(true);
    ASSERT_EQ(prompts.shown.last().title, "Move to database");
    EXPECT_TRUE(prompts.shown.last().text.startsWith("Copied 2 game(s).\n\nErrors:\n"))
        << prompts.shown.last().text.toStdString();
    // The move deletes only the two games that reached the target, leaving just the bare game in
    // the source and in the table.
    EXPECT_EQ(AnalysisDatabase(path).list_games().size(), 1u);
    EXPECT_NO_THROW(AnalysisDatabase(path).get_game_header(bare).value());
    EXPECT_EQ(view.model()->rowCount(), 1);

    // The same games again: all duplicates, so nothing leaves the source.
    const QString again = files.filePath("again.db");
    // These are the same two PGN games, so the target already holds them and both are skipped as
    // duplicates; a move with nothing copied deletes nothing.
    fill(again, 2);
    DatabaseView second(again, nullptr, &prompts);
    second.show();
    for (int row : {0, 1}) ctrl_click(second, row);
    prompts.file_answers = QStringList{target};
    second.copy_selected_to_database(true);
    EXPECT_EQ(prompts.last_box(), "Move to database|Copied 0 game(s).\nSkipped 2 duplicate(s).");
    EXPECT_EQ(AnalysisDatabase(again).count_games(), 2);
}

TEST_F(DatabaseViewTest, ThePreviewFollowsTheSelectionFeedsTheSearchesAndIsReleasedOnASwitch) {
    const QString path = files.filePath("games.db");
    fill(path, 3);
    {
        AnalysisDatabase db(path);
        // A 1. d4 game is added and then indexed, so after 1. e4 the search finds the three e4
        // games out of 4.
        db.import_pgn_file(write("d4.pgn", "[White \"Q\"]\n[Black \"P\"]\n\n1. d4 d5 2. c4 *\n"));
        db.reindex_all_positions();
    }
    DatabaseView view(path, nullptr, &prompts);
    view.show();
    ctrl_click(view, 1);
    EXPECT_EQ(view.preview->bound_game(), view.selected_game());
    // Start and one step forward put the preview at the position after 1. e4, which the searches
    // take as their query.
    view.preview->start_button->click();
    view.preview->forward_button->click();  // 1. e4
    view.search_position();
    EXPECT_EQ(view.model()->rowCount(), 3);
    EXPECT_TRUE(view.stats_label->text().startsWith("3 shown / 4 total")) << view.stats_label->text().toStdString();
    view.similar_pawns();
    EXPECT_TRUE(view.stats_label->text().endsWith("PAWN STRUCTURE"));
    EXPECT_EQ(view.model()->rowCount(), 3);

    const QString other = files.filePath("other.db");
    fill(other, 1);
    view.switch_to(other);
    // After a switch the preview is bound to no game, not to an id from the old file.
    EXPECT_FALSE(view.preview->bound_game().has_value());
}

// A window over the browser (the game view, an analysis) may rewrite the game
// the preview shows: the preview must not write its older copy back over it.
TEST_F(DatabaseViewTest, AGameChangedByAWindowOverTheBrowserIsReloadedAndStaysSelected) {
    const QString path = files.filePath("games.db");
    fill(path, 3);
    DatabaseView view(path, nullptr, &prompts);
    view.set_served({true, true, true});
    view.show();
    ctrl_click(view, 1);
    const GameId id = *view.selected_game();
    // Writes a comment just after "1. e4" (5 characters long) into the stored PGN, through its own
    // connection, to stand for another window rewriting the game.
    const auto comment_in_store = [&](const char* comment) {
        AnalysisDatabase db(path);
        std::string text = db.get_pgn(id).value_or("");
        text.insert(text.find("1. e4") + 5, std::string(" { ") + comment + " }");
        db.set_pgn_text(id, text);
    };
    // Both handlers change the store from within the request signal, before the view's own call
    // returns.
    QObject::connect(&view, &DatabaseView::game_open_requested, [&] { comment_in_store("from the game view"); });
    QObject::connect(&view, &DatabaseView::game_analyze_requested, [&] {
        comment_in_store("after an analysis");
        view.refresh();  // as the main window does once the analysis is stored
    });
    // Each side line starts from the initial position, so d4 and c4 become alternatives to the
    // main line's first move.
    const auto add_side_line = [&](const char* san) {
        view.preview->start_button->click();
        emit view.preview->board_widget->move_made(*view.preview->board().parse_san(san));
    };

    view.open_selected();
    add_side_line("d4");
    view.analyze_selected();
    EXPECT_EQ(view.selected_game(), id);
    add_side_line("c4");
    // All four texts must be in the store: the preview has not written its older copy over the
    // comments, and the comments have not dropped its side lines.
    const std::string stored = AnalysisDatabase(path).get_pgn(id).value_or("");
    for (const char* kept : {"from the game view", "after an analysis", "1. d4", "1. c4"})
        EXPECT_NE(stored.find(kept), std::string::npos) << kept << " in:\n" << stored;
}

// Out of its maximised state the browser cannot be made smaller than its
// contents: no button loses its text and the steps stay under the board.
TEST_F(DatabaseViewTest, AtItsSmallestNothingIsSqueezedOverOrCut) {
    const QString path = files.filePath("games.db");
    fill(path, 2);
    DatabaseView view(path, nullptr, &prompts);
    view.showNormal();
    // A 1x1 request is held at the window's minimum size; processing events lets the layout settle
    // before anything is measured.
    view.resize(1, 1);
    QApplication::processEvents();
    const QWidget* board = view.preview->board_widget;
    const QWidget* step = view.preview->start_button;
    // The top of the start button must be at or below the board's bottom edge, mapped into the
    // view's coordinates.
    EXPECT_GE(step->mapTo(&view, QPoint(0, 0)).y(), board->mapTo(&view, QPoint(0, board->height())).y());
    for (const QPushButton* button : view.findChildren<QPushButton*>()) {
        if (button->isVisible()) {
            // Only visible buttons are checked, each against its own minimum size hint; the text
            // in the message names the one that fails.
            EXPECT_GE(button->width(), button->minimumSizeHint().width()) << button->text().toStdString();
        }
    }
}

TEST_F(DatabaseViewTest, TheMetadataEditorRefreshesTheTableOnlyWhenSaved) {
    const QString path = files.filePath("games.db");
    fill(path, 2);
    DatabaseView view(path, nullptr, &prompts);
    view.show();
    ctrl_click(view, 0);
    QString title;
    bool save = false;
    // run_dialog stands in for running the dialog; any other dialog is rejected unread, and the
    // editor always gets "Renamed" typed in but keeps it only when save is set.
    view.run_dialog = [&](QDialog& dialog) {
        auto* editor = qobject_cast<analysis::EditMetadataDialog*>(&dialog);
        if (!editor) return int(QDialog::Rejected);
        title = editor->windowTitle();
        editor->white_edit->setText("Renamed");
        if (!save) return int(QDialog::Rejected);
        editor->save();
        // The dialog's result after save() becomes the return value, as a real run would return
        // it.
        return editor->result();
    };
    view.edit_metadata_selected();
    EXPECT_EQ(title, QString::fromUtf8("Edit metadata \u2014 game #%1").arg(*view.selected_game()));
    // Row 0 is the newest game, Player2, and column 2 shows its White; a rejected edit leaves it
    // unchanged.
    EXPECT_EQ(view.model()->data(view.model()->index(0, 2)).toString(), "Player2");
    save = true;
    view.edit_metadata_selected();
    EXPECT_EQ(view.model()->data(view.model()->index(0, 2)).toString(), "Renamed");
}

TEST_F(DatabaseViewTest, FiltersSearchesAndTheStatisticsLine) {
    const QString path = files.filePath("games.db");
    {
        AnalysisDatabase db(path);
        db.import_pgn_file(write("years.pgn", game_pgn(1, "1999.12.31") + game_pgn(2, "2000.06.01") +
                                                  game_pgn(3, "2001.01.01")));
    }
    DatabaseView view(path, nullptr, &prompts);
    // The line gives the count, then the span of years from the oldest date to the newest.
    EXPECT_EQ(view.stats_label->text(), QString::fromUtf8("3 games  \u00b7  1999\u20132001"));
    // Setting both bounds to 2000 keeps only the game dated 2000.06.01, and the change takes
    // effect only when Apply is clicked.
    view.year_from_spin->setValue(2000);
    view.year_to_spin->setValue(2000);
    EXPECT_EQ(view.year_to_spin->text(), "2000");
    view.apply_button->click();
    ASSERT_EQ(view.model()->rowCount(), 1);
    EXPECT_EQ(view.model()->game_summary_at(0)->white, "Player2");
    EXPECT_TRUE(view.stats_label->text().startsWith("1 shown / 3 total"));

    view.clear_button->click();
    EXPECT_EQ(view.year_from_spin->text(), " ") << "0 shows as a blank";
    EXPECT_EQ(view.model()->rowCount(), 3);
    view.search_position();
    // The games were imported without reindexing, so the start position finds none; the label
    // names the search with the FEN cut short by an ellipsis.
    EXPECT_EQ(view.model()->rowCount(), 0) << "no index holds the start position";
    EXPECT_TRUE(view.stats_label->text().endsWith(QString::fromUtf8("  \u00b7  POSITION: rnbqkbnr/pppppppp/8/\u2026")))
        << view.stats_label->text().toStdString();
    view.clear_filter_button->click();
    // The lower-case "player3" matches the stored "Player3", and refresh() applies the typed
    // player filter without Apply.
    view.player_edit->setText("player3");
    view.refresh();
    EXPECT_EQ(view.model()->rowCount(), 1);

    // Thousands get commas.
    const QString big = files.filePath("big.db");
    AnalysisDatabase::create_database(big);
    {
        // The 1200 rows are written straight into the file in one transaction, reusing one
        // statement that is reset after each run.
        SQLite::Database db(big.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Transaction tx(db);
        SQLite::Statement insert(db, "INSERT INTO games (white, black, n_plies, is_analyzed) VALUES ('A', 'B', 1, 0)");
        for (int i = 0; i < 1200; ++i) {
            insert.exec();
            insert.reset();
        }
        tx.commit();
    }
    view.switch_to(big);
    // The player filter typed above is still set and matches none of the 'A' rows.
    EXPECT_EQ(view.model()->rowCount(), 0) << "the form's filters stay";
    view.clear_filters();
    // With the filters cleared the count shows a thousands comma, and no year span is shown
    // because these rows have no dates.
    EXPECT_EQ(view.stats_label->text(), "1,200 games");
}

TEST_F(DatabaseViewTest, SwitchingDatabasesCreatingOneAndRefusingAFileThatIsNone) {
    const QString path = files.filePath("games.db");
    fill(path, 2);
    const QString junk = write("junk.db", "no database here");
    // The junk file is put in the recent list so that switching to it is refused and its removal
    // can be checked.
    db_manager::instance().add_recent(junk);
    DatabaseView view(path, nullptr, &prompts);
    EXPECT_EQ(view.windowTitle(), QString::fromUtf8("Database \u2014 games.db"));
    EXPECT_EQ(db_manager::instance().current(), path);
    EXPECT_EQ(view.database_combo->currentData().toString(), path);

    prompts.yes = true;
    // The answer yes takes it off the recent list; the view, the manager's current path and the
    // combo all stay on games.db.
    view.switch_to(junk);
    EXPECT_EQ(prompts.last_box(), "Open database|This file isn't a recognized database:\n" + junk +
                                      "\n\nRemove it from the recent list?");
    EXPECT_EQ(prompts.shown.last().default_button, "No");
    EXPECT_FALSE(db_manager::instance().recent().contains(junk));
    EXPECT_EQ(view.db_path(), path);
    EXPECT_EQ(view.database_combo->currentData().toString(), path);

    // "fresh" gets ".db" added, while "LOUD.DB" is kept as it is, since its upper-case extension
    // is accepted as a database extension.
    for (const QString& name : {QString("fresh"), QString("LOUD.DB")}) {
        prompts.file_answers = QStringList{files.filePath(name)};
        view.new_database();
        const QString made = name.endsWith(".DB") ? files.filePath(name) : files.filePath(name + ".db");
        EXPECT_TRUE(AnalysisDatabase::is_valid_database(made)) << made.toStdString();
        EXPECT_EQ(view.db_path(), made);
        EXPECT_EQ(db_manager::instance().current(), made);
        EXPECT_EQ(view.stats_label->text(), "0 games");
    }
    EXPECT_FALSE(QFileInfo::exists(files.filePath("LOUD.DB.db")));
    // The last prompt recorded is the file question for "LOUD.DB", and it starts in the folder of
    // the database that was current at the time.
    EXPECT_EQ(prompts.shown.last().text, files.path()) << "New starts in the current database's folder";

    // Choosing the first database again from the combo switches back.
    const int index = view.database_combo->findData(path);
    ASSERT_GE(index, 0);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // signal is emitted by hand.
    view.database_combo->setCurrentIndex(index);
    emit view.database_combo->activated(index);
    EXPECT_EQ(view.db_path(), path);
    EXPECT_EQ(view.model()->rowCount(), 2);
}

TEST_F(DatabaseViewTest, ImportExportAndAnUnreadableDatabase) {
    const QString path = files.filePath("games.db");
    const std::vector<GameId> ids = fill(path, 2);
    DatabaseView view(path, nullptr, &prompts);
    view.show();
    // The second game opens with 1. e5 for White, which is illegal, so one game is stored and one
    // is skipped with that reason.
    prompts.file_answers = QStringList{write("more.pgn", game_pgn(7) + "[White \"X\"]\n\n1. e5 *\n")};
    view.import_pgn();
    EXPECT_EQ(prompts.shown.last().title, "Import complete");
    EXPECT_EQ(prompts.shown.last().text, QString::fromUtf8("Stored 1; skipped 1.\n\nSkipped:\n  \u2022 game 2: 1. e5: illegal move"))
        << prompts.shown.last().text.toStdString();
    EXPECT_EQ(view.model()->rowCount(), 3);

    // Rows run newest first: row 0 is the imported game 7, so row 1 is ids[1], the name the
    // suggested file uses.
    ctrl_click(view, 1);
    const QString out = files.filePath("out.pgn");
    prompts.file_answers = QStringList{out};
    view.export_selected();
    // In the folder the import came from, the last one used for PGN files.
    EXPECT_EQ(prompts.shown[prompts.shown.size() - 2].text,
              dialog_folders::in_start(dialog_folders::kPgn, QString("game_%1.pgn").arg(ids[1])));
    EXPECT_EQ(prompts.last_box(), "Export complete|Wrote 1 game(s) to:\n" + out);
    ctrl_click(view, 2);
    // An empty answer cancels the save; the check is only on the name suggested for two games.
    prompts.file_answers = QStringList{QString()};
    view.export_selected();
    EXPECT_EQ(prompts.shown.last().text, dialog_folders::in_start(dialog_folders::kPgn, "marovant_export_2_games.pgn"));

    {
        QFile broken(path);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Overwriting the file with 4096 bytes of 'x' and removing the WAL and shared-memory files
        // leaves nothing SQLite can read.
        broken.write(QByteArray(4096, 'x'));
    }
    QFile::remove(path + "-wal");
    QFile::remove(path + "-shm");
    const QString line = view.stats_label->text();
    view.refresh();
    EXPECT_EQ(view.model()->rowCount(), 0);
    EXPECT_EQ(prompts.shown.last().title, "Database error");
    // The failed refresh shows a box and empties the table, but keeps the statistics line and the
    // path it had.
    EXPECT_EQ(view.stats_label->text(), line);
    EXPECT_EQ(view.db_path(), path);
}

TEST_F(DatabaseViewTest, AnImportShowsItsProgressAndACancelKeepsTheGamesBeforeIt) {
    const QString path = files.filePath("games.db");
    fill(path, 2);
    DatabaseView view(path, nullptr, &prompts);
    view.show();
    QString label;
    // The zero-delay timer fires at the first turn of the event loop during the import, reading
    // the progress label and cancelling.
    QTimer::singleShot(0, &view, [&view, &label] {
        if (auto* progress = view.findChild<QProgressDialog*>()) {
            label = progress->labelText();
            progress->cancel();
        }
    });
    prompts.file_answers = QStringList{write("more.pgn", game_pgn(7) + game_pgn(8) + game_pgn(9))};
    view.import_pgn();
    EXPECT_EQ(label, QString::fromUtf8("Importing games\u2026"));
    // Only game 7 was stored before the cancel, so the table grows from 2 rows to 3.
    EXPECT_EQ(prompts.last_box(), "Import complete|Cancelled. Stored 1; skipped 0.");
    EXPECT_EQ(view.model()->rowCount(), 3);
}

// A database file removed under an open browser is made again by nothing:
// what the user does says the file is gone, and the browser stays on it until
// the user switches to another.
TEST_F(DatabaseViewTest, AFileRemovedUnderTheBrowserIsSaidToBeGoneAndIsNeverMadeAgain) {
    const QString path = files.filePath("games.db");
    const std::vector<GameId> ids = fill(path, 3);
    DatabaseView view(path, nullptr, &prompts);
    view.show();
    // Row 0 is ids[2], the newest game; the preview binds to it before the files are removed.
    click(view, 0);
    // The WAL and shared-memory files are removed as well, so nothing of the database is left on
    // disk.
    for (const QString& file : {path, path + "-wal", path + "-shm"}) QFile::remove(file);
    const QString gone = "The database file " + path + " no longer exists.";

    click(view, 2);  // the table still holds its rows
    // The click on row 2 still selects ids[0] from the table's rows, but the preview cannot load
    // it and keeps ids[2].
    EXPECT_EQ(view.selected_game(), ids[0]);
    EXPECT_EQ(view.preview->header_text(), gone);
    EXPECT_TRUE(view.preview->header_label->text().endsWith("no longer exists.")) << "the path gives way first";
    EXPECT_EQ(view.preview->bound_game(), ids[2]) << "the pane keeps the game it showed";
    bool editor_shown = false;
    view.run_dialog = [&](QDialog&) {
        editor_shown = true;
        return int(QDialog::Rejected);
    };
    view.edit_metadata_selected();
    EXPECT_FALSE(editor_shown);
    // Each action reports the same missing-file message under its own title.
    EXPECT_EQ(prompts.last_box(), "Load failed|" + gone);
    view.delete_selected();
    EXPECT_EQ(prompts.last_box(), "Delete failed|" + gone);
    prompts.file_answers = QStringList{write("more.pgn", game_pgn(7))};
    view.import_pgn();
    EXPECT_EQ(prompts.last_box(), "Import failed|" + gone);
    view.refresh();
    EXPECT_EQ(prompts.last_box(), "Database error|" + gone);

    // None of the failed actions has made the file again.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(view.db_path(), path);
    EXPECT_TRUE(view.isVisible());

    // What the pane said of the file gone is no longer said over another database.
    const QString sound = files.filePath("sound.db");
    fill(sound, 1);
    view.switch_to(sound);
    EXPECT_EQ(view.db_path(), sound);
    // After the switch the preview shows its message for no selection in place of the missing-file
    // text.
    EXPECT_EQ(view.preview->header_text().toStdString(), "Select a game to preview");
}

// The divider between table and preview stays where it was put, whatever the
// games shown in the preview.
TEST_F(DatabaseViewTest, SelectingGamesLeavesTheDividerWhereItWasPut) {
    const QString path = files.filePath("games.db");
    fill(path, 3);
    {
        AnalysisDatabase db(path);
        // One game has very long player names and a very long opening name, so its header is far
        // wider than the preview pane.
        db.import_pgn_file(write("long.pgn", "[White \"Xiangzhi Bu-Hernandez Alejandro Ramirez Longname\"]\n"
                                             "[Black \"Maximilian Alexander von Oppenheim-Schwarzenberg\"]\n"
                                             "[Date \"2019.12.28\"]\n[ECO \"C65\"]\n[Opening \"Ruy Lopez, Berlin "
                                             "defence, Beverwijk variation with a long name\"]\n\n"
                                             "1. e4 e5 2. Nf3 Nc6 3. Bb5 Nf6 4. O-O Bc5 1/2-1/2\n"));
    }
    DatabaseView view(path, nullptr, &prompts);
    view.showNormal();
    // A fixed window size gives the same splitter sizes on each run.
    view.resize(1366, 740);
    QApplication::processEvents();
    const int total = view.body_splitter->sizes().value(0) + view.body_splitter->sizes().value(1);
    // The table gets three quarters of the splitter's combined size and the preview the rest,
    // including the remainder of the integer division.
    view.body_splitter->setSizes({total * 3 / 4, total - total * 3 / 4});
    QApplication::processEvents();
    const QList<int> put = view.body_splitter->sizes();
    // Row 0 is the long-titled game, the newest; revisiting rows 0 and 2 checks that going back to
    // a row does not move the divider either.
    for (int row : {0, 1, 2, 3, 0, 2}) {
        click(view, row);
        QApplication::processEvents();
        EXPECT_EQ(view.body_splitter->sizes(), put) << "row " << row << ": "
                                                     << view.preview->header_text().toStdString();
    }
    // The long title is shortened and shows whole as a tooltip.
    click(view, 0);
    const QLabel* header = view.preview->header_label;
    // The visible text keeps its start and ends with an ellipsis, and the tooltip holds the full
    // header text.
    EXPECT_TRUE(header->text().startsWith("Xiangzhi") && header->text().endsWith(QString::fromUtf8("\u2026")))
        << header->text().toStdString();
    EXPECT_EQ(header->toolTip(), view.preview->header_text());
}

TEST_F(DatabaseViewTest, ABigTableScrolledToItsEndReadsOnlyThePagesItShows) {
    const QString path = files.filePath("big.db");
    AnalysisDatabase::create_database(path);
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Transaction tx(db);
        SQLite::Statement insert(db, "INSERT INTO games (white, black, n_plies, is_analyzed) VALUES ('A', 'B', 1, 0)");
        for (int i = 0; i < 5000; ++i) {
            insert.exec();
            insert.reset();
        }
        tx.commit();
    }
    DatabaseView view(path, nullptr, &prompts);
    view.show();
    // Grabbing the viewport paints it, so the model reads the pages for the visible rows before
    // the counters are taken.
    view.table->viewport()->grab();
    const int before = view.model()->page_loads();
    const int counts = view.model()->counts();
    view.table->setCurrentIndex(view.model()->index(0, 0));
    // Ctrl+End jumps to the last of the 5000 rows; at most three page reads may follow, not a read
    // of every page on the way.
    QTest::keyClick(view.table, Qt::Key_End, Qt::ControlModifier);
    view.table->viewport()->grab();
    EXPECT_EQ(view.table->currentIndex().row(), 4999);
    EXPECT_LE(view.model()->page_loads() - before, 3);
    // Setting the sort indicator stands in for a header click; the model may reorder rows but must
    // not count the games again.
    view.table->horizontalHeader()->setSortIndicator(2, Qt::AscendingOrder);  // a header click
    view.table->viewport()->grab();
    EXPECT_EQ(view.model()->counts(), counts) << "sorting does not count again";
}

TEST_F(DatabaseViewTest, ColumnWidthsAndTheLockSurviveAReopenAndTheGlobalLockWins) {
    const QString path = files.filePath("games.db");
    fill(path, 1);
    {
        DatabaseView view(path, nullptr, &prompts);
        EXPECT_FALSE(view.lock_box->isChecked());
        // Column 2 gets a width of 171 before locking, so the second view can tell a restored
        // width from a default one.
        view.table->setColumnWidth(2, 171);
        view.lock_box->setChecked(true);
        EXPECT_EQ(view.table->horizontalHeader()->sectionResizeMode(2), QHeaderView::Fixed);
        // Rejecting closes the view; by the following check, 13 columns have been recorded for
        // "database_view".
        view.reject();
    }
    EXPECT_EQ(layout_prefs::get_int("database_view", "col_count", 0), 13);
    {
        DatabaseView view(path, nullptr, &prompts);
        EXPECT_EQ(view.table->columnWidth(2), 171);
        EXPECT_TRUE(view.lock_box->isChecked());
        view.lock_box->setChecked(false);
        EXPECT_EQ(view.table->horizontalHeader()->sectionResizeMode(2), QHeaderView::Interactive);
    }
    // Under the global lock, the view's own lock shows as checked and cannot be changed, and even
    // column 0 is fixed.
    layout_prefs::set_global_locked(true);
    DatabaseView view(path, nullptr, &prompts);
    EXPECT_TRUE(view.lock_box->isChecked());
    EXPECT_FALSE(view.lock_box->isEnabled());
    EXPECT_EQ(view.table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    // The global lock is turned off again so that it does not stay set past this test.
    layout_prefs::set_global_locked(false);
}

}  // namespace
