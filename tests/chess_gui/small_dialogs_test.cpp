// The PGN game picker, the registered-engines dialog and the FEN dialog.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "chess_gui/dialogs/engines_dialog.h"
#include "chess_gui/dialogs/fen_dialog.h"
#include "chess_gui/dialogs/pgn_game_picker.h"
#include "chess_gui/pgn_index_model.h"
#include <QTableView>
#include "chess_gui/engine_registry.h"
#include "chesslib/board.h"
#include "isolated_dirs.h"
#include "scripted_prompts.h"

namespace {

// Date and result default, so most fixtures vary only in the fields the filter searches.
PgnIndexEntry game(const char* white, const char* black, const char* event, const char* eco,
                   const char* date = "2001.01.01", const char* result = "1-0") {
    PgnIndexEntry e;
    e.white = white;
    e.black = black;
    e.event = event;
    e.eco = eco;
    e.date = date;
    e.result = result;
    return e;
}

QList<PgnIndexEntry> sample_games() {
    // "b2" appears, in any letter case, in a player (1), an event (2), an ECO code (3), a date (4)
    // and a result (5). This lets the filter tests tell the searched fields from the unsearched
    // ones.
    return {game("Anand", "Kramnik", "Wch", "D37"),        game("Bb2er", "Smith", "Open", "C42"),
            game("Lee", "Park", "XB2X Cup", "A00"),         game("Ng", "Ode", "Club", "B20"),
            game("Ray", "Sol", "Blitz", "E00", "1b2.??.??"), game("Tal", "Uhl", "Rapid", "E01", "?", "1/2-b2")};
}

QString cell(const PgnGamePicker& picker, int row, int column) {
    // The cell is read through the filtered model, so row numbers count only the rows the current
    // filter leaves.
    return picker.filtered->index(row, column).data().toString();
}

// Matches the exact button text and returns nullptr when none matches. Callers dereference the
// result at once, so a renamed button crashes the test, not a plain failure.
QPushButton* button(QWidget* parent, const QString& text) {
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

}  // namespace

TEST(PgnGamePicker, FilterSearchesPlayersEventAndEcoOnly) {
    const QList<PgnIndexEntry> games = sample_games();
    // The query is trimmed: " b2 " behaves as "b2", and a query of spaces alone keeps every game.
    EXPECT_EQ(filter_games(games, " b2 "), (QList<int>{1, 2, 3}));  // a player, an event, an ECO code
    EXPECT_EQ(filter_games(games, "ANAND"), QList<int>{0});
    EXPECT_EQ(filter_games(games, "1b2"), QList<int>{});  // only in a date
    EXPECT_EQ(filter_games(games, "1/2"), QList<int>{});  // only in a result
    EXPECT_EQ(filter_games(games, "  ").size(), games.size());
}

TEST(PgnGamePicker, OpensOnTheCurrentGameAndCancelKeepsIt) {
    // The picker opens on game index 4, shown as row 4 with the one-based number "5" in column 0.
    // Plain-text format makes "<1>" in the file name appear literally, not as markup.
    PgnGamePicker picker(sample_games(), "games<1>.pgn", 4);
    EXPECT_EQ(picker.windowTitle(), "Select game");
    EXPECT_EQ(picker.heading->text(), "6 games in games<1>.pgn");
    EXPECT_EQ(picker.heading->textFormat(), Qt::PlainText);
    ASSERT_EQ(picker.filtered->rowCount(), 6);
    EXPECT_EQ(picker.table->currentIndex().row(), 4);
    EXPECT_EQ(cell(picker, 4, 0), "5");
    QStringList header;
    for (int c = 0; c < picker.filtered->columnCount(); ++c)
        header << picker.filtered->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(header, PgnGamePicker::COLUMNS);
    button(&picker, "Cancel")->click();
    EXPECT_EQ(picker.result(), QDialog::Rejected);
    // Cancelling leaves selected_index at the game the picker opened on.
    EXPECT_EQ(picker.selected_index, 4);
}

TEST(PgnGamePicker, OpeningAFilteredRowGivesItsGameIndex) {
    PgnGamePicker picker(sample_games(), QString(), 0);
    EXPECT_EQ(picker.heading->text(), "6 games");
    picker.filter_edit->setText("b2");
    ASSERT_EQ(picker.filtered->rowCount(), 3);
    // Filtering leaves no current row, so "Open game" must not accept until a row is chosen.
    EXPECT_FALSE(picker.table->currentIndex().isValid());  // the filter selects nothing itself
    button(&picker, "Open game")->click();
    EXPECT_NE(picker.result(), QDialog::Accepted);
    const QModelIndex ng = picker.filtered->index(2, 1);
    picker.table->setCurrentIndex(ng);
    EXPECT_EQ(cell(picker, 2, 1), "Ng");
    emit picker.table->doubleClicked(ng);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    // Filtered row 2 is game Ng, which is index 3 in the full list; accepting reports the source
    // index, not the filtered row.
    EXPECT_EQ(picker.selected_index, 3);
}

TEST(EnginesDialog, AddsMovesToTheEndAndRemoves) {
    IsolatedDirs dirs;
    const QString a = QDir(dirs.root()).filePath("a_engine"), b = QDir(dirs.root()).filePath("b_engine");
    // Both engines are registered before the dialog exists, so it opens listing two.
    engine_registry::register_engine(a);
    engine_registry::register_engine(b);
    ScriptedPrompts prompts;
    EnginesDialog dialog(nullptr, &prompts);
    EXPECT_EQ(dialog.windowTitle(), "Registered engines");
    ASSERT_EQ(dialog.list->count(), 2);

    // The scripted chooser answers with an engine already registered. Adding it again moves it to
    // the end of the list: {a, b} becomes {b, a}.
    prompts.file_answers = QStringList{a};
    button(&dialog, QString::fromUtf8("Add engine\u2026"))->click();
    EXPECT_EQ(prompts.shown.last().title, "Add UCI engine");
    EXPECT_EQ(engine_registry::list_engines(), (QStringList{b, a}));
    EXPECT_EQ(dialog.list->item(1)->text(), a);

    // No file answers are left, so the chooser behaves as cancelled.
    dialog.add_engine();  // a cancelled chooser changes nothing
    EXPECT_EQ(engine_registry::list_engines().size(), 2);

    dialog.list->setCurrentRow(0);
    // Row 0 is b after the reorder, so only a remains.
    button(&dialog, "Remove selected")->click();
    EXPECT_EQ(engine_registry::list_engines(), QStringList{a});
    EXPECT_EQ(dialog.list->count(), 1);
}

TEST(FenDialog, ValidateNamesWhatIsWrong) {
    struct Case {
        const char* fen;
        const char* box;
    };
    // The prompts record each box as "title|text". The first case has spaces around it, so input
    // is trimmed. The second parses but has no kings. The third has a nine-square rank, so only
    // the prefix is compared, since the reader's reason follows it.
    const Case cases[] = {
        {"  1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1 ", "Valid|FEN is valid!"},
        {"8/8/8/8/8/8/8/8 w - - 0 1", "Invalid|FEN parses but position is invalid:\nno white king, no black king"},
        {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", "Error|Invalid FEN:\n"},
    };
    for (const Case& c : cases) {
        ScriptedPrompts prompts;
        FenDialog dialog(QString(c.fen), nullptr, &prompts);
        button(&dialog, "Validate")->click();
        EXPECT_TRUE(prompts.last_box().startsWith(c.box)) << c.fen << " -> " << prompts.last_box().toStdString();
    }
}

TEST(FenDialog, OkAcceptsOnlyALegalPosition) {
    ScriptedPrompts prompts;
    FenDialog dialog(std::nullopt, nullptr, &prompts);
    // With no FEN given, the dialog starts from the standard start position.
    EXPECT_EQ(dialog.get_fen(), chess::STARTING_FEN);
    button(&dialog, "Empty Board")->click();
    // An empty board fails the legality check, so OK shows a box and does not accept.
    button(&dialog, "OK")->click();
    EXPECT_EQ(prompts.last_box(), "Invalid Position|Position is not legal. Please fix it.");
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    dialog.fen_edit->setText("not a fen");
    button(&dialog, "OK")->click();
    EXPECT_TRUE(prompts.last_box().startsWith("Invalid FEN|"));
    EXPECT_FALSE(prompts.last_box().endsWith("|"));  // the reader's reason follows
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    button(&dialog, "Lucena Position")->click();
    button(&dialog, "OK")->click();
    // A legal preset is accepted, and get_fen returns its FEN.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.get_fen(), "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1");
}
