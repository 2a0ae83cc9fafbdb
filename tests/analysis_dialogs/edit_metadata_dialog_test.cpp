// The metadata editor on a real database file: what it loads, what Save
// stores (and leaves alone), a game that is gone, and Cancel.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/dialogs/edit_metadata_dialog.h"
#include "chess_gui/scripted_prompts.h"

using analysis::AnalysisDatabase;
using analysis::EditMetadataDialog;
using analysis::GameId;

namespace {

const char* const PGN = "[White \"Old White\"]\n[Black \"Old Black\"]\n\n1. e4 e5 *";

class EditMetadataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The schema is created first so that the raw INSERT below finds the games table.
        AnalysisDatabase::create_database(path);
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement st(db, "INSERT INTO games (white, black, date, event, site, eco, opening, result, n_plies, "
                                 "pgn_text, is_analyzed, white_ome) VALUES ('Tal', 'Botvinnik', '1960-?\?-?\?', "
                                 "'World Championship', 'Moscow', 'E69', 'King''s Indian', '1/2', 2, ?, 1, 2712.5)");
        st.bind(1, PGN);
        st.exec();
        // The row id from this connection becomes the game that each test's dialog edits.
        id = db.getLastInsertRowid();
    }
    // Every column of the game's row, as text.
    std::vector<std::string> row() {
        SQLite::Database db(path.toStdString());
        SQLite::Statement st(db, "SELECT * FROM games WHERE id = ?");
        st.bind(1, static_cast<int64_t>(id));
        std::vector<std::string> values;
        // A missing row gives an empty vector, so row() can still be called and compared after the
        // game is deleted.
        if (!st.executeStep()) return values;
        for (int i = 0; i < st.getColumnCount(); ++i) values.push_back(st.getColumn(i).getString());
        return values;
    }
    // The optional header is dereferenced unchecked, so this is only called while the game still
    // exists.
    analysis::StoredGameHeader header() { return *AnalysisDatabase(path).get_game_header(id); }

    // dir is declared before path because path is initialised from it, and members are initialised
    // in declaration order.
    QTemporaryDir dir;
    QString path = dir.filePath("games.db");
    GameId id = 0;
    ScriptedPrompts prompts;
};

}  // namespace

TEST_F(EditMetadataTest, LoadsTheStoredFields) {
    // Constructing the dialog only builds the widgets; the fields stay empty until load() reads
    // the row.
    EditMetadataDialog d(path, id, nullptr, &prompts);
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Edit metadata \u2014 game #%1").arg(id));
    EXPECT_GE(d.minimumWidth(), 420);
    EXPECT_EQ(d.date_edit->placeholderText(), "YYYY-MM-DD or YYYY-?\?-?\?");
    EXPECT_EQ(d.eco_edit->placeholderText(), "e.g. A16");
    // There are five entries: an empty one at index 0 followed by the four results, with the draw
    // at index 3.
    ASSERT_EQ(d.result_combo->count(), 5);
    EXPECT_EQ(d.result_combo->itemText(0), "");
    EXPECT_EQ(d.result_combo->itemText(3), "1/2-1/2");
    EXPECT_TRUE(d.save_button->isDefault());

    ASSERT_TRUE(d.load());
    EXPECT_EQ(d.white_edit->text(), "Tal");
    EXPECT_EQ(d.black_edit->text(), "Botvinnik");
    EXPECT_EQ(d.date_edit->text(), "1960-?\?-?\?");
    EXPECT_EQ(d.event_edit->text(), "World Championship");
    EXPECT_EQ(d.site_edit->text(), "Moscow");
    EXPECT_EQ(d.eco_edit->text(), "E69");
    EXPECT_EQ(d.opening_edit->text(), "King's Indian");
    EXPECT_EQ(d.result_combo->currentIndex(), 0) << "a stored 1/2 is none of the four results";
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(EditMetadataTest, SaveStoresTheEditedFieldsAndNothingElse) {
    const std::vector<std::string> before = row();
    EditMetadataDialog d(path, id, nullptr, &prompts);
    ASSERT_TRUE(d.load());
    // The edits are an emptied White, a padded Black, a padded lower-case ECO and a chosen result;
    // the checks below expect trimming and an upper-cased ECO.
    d.white_edit->clear();
    d.black_edit->setText("  Smyslov ");
    d.eco_edit->setText(" b12 ");
    d.result_combo->setCurrentText("0-1");
    d.save_button->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.shown.isEmpty());

    const analysis::StoredGameHeader h = header();
    EXPECT_EQ(h.white, "");
    EXPECT_EQ(h.black, "Smyslov");
    EXPECT_EQ(h.eco, "B12");
    EXPECT_EQ(h.result, "0-1");
    EXPECT_EQ(h.event, "World Championship");
    EXPECT_EQ(h.opening, "King's Indian");
    AnalysisDatabase db(path);
    EXPECT_EQ(db.get_pgn(id), PGN) << "the PGN keeps its tags";
    EXPECT_DOUBLE_EQ(db.list_games()[0].white_ome, 2712.5) << "the analysis stays";
    // An equal column count shows that Save changes values only and adds nothing to the row.
    EXPECT_EQ(row().size(), before.size());
}

TEST_F(EditMetadataTest, AnUnknownResultSavedUnchangedIsStoredEmpty) {
    EditMetadataDialog d(path, id, nullptr, &prompts);
    ASSERT_TRUE(d.load());
    // save() is called without any edit: the unknown '1/2', shown as the empty entry, is written
    // back empty while the other fields keep their values.
    d.save();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    SQLite::Database db(path.toStdString());
    // The file holds a single game, so the query needs no WHERE clause.
    EXPECT_EQ(db.execAndGet("SELECT result FROM games").getString(), "");
    EXPECT_EQ(header().white, "Tal");
}

TEST_F(EditMetadataTest, CancelWritesNothing) {
    const std::vector<std::string> before = row();
    EditMetadataDialog d(path, id, nullptr, &prompts);
    ASSERT_TRUE(d.load());
    d.white_edit->setText("Someone else");
    d.eco_edit->setText("A00");
    d.cancel_button->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // Comparing every column proves that neither the typed edits nor Cancel reached the file.
    EXPECT_EQ(row(), before);
}

TEST_F(EditMetadataTest, AMissingGameFailsToLoadAndAFailedSaveStaysOpen) {
    // The fixture creates only one row, so id 999 cannot exist.
    EditMetadataDialog missing(path, 999, nullptr, &prompts);
    EXPECT_FALSE(missing.load());
    EXPECT_EQ(prompts.last_box(), "Load failed|No game with id=999");
    EXPECT_EQ(prompts.shown.last().kind, "critical");

    EditMetadataDialog d(path, id, nullptr, &prompts);
    ASSERT_TRUE(d.load());
    // The dialog is shown so the test can check that it is still visible after the failed save.
    d.show();
    // Deleting the row under an open, already loaded editor makes Save fail at write time, after a
    // successful load.
    AnalysisDatabase(path).delete_game(id);
    d.white_edit->setText("Tal");
    d.save_button->click();
    EXPECT_EQ(prompts.last_box(), QString("Save failed|No game with id=%1").arg(id));
    EXPECT_TRUE(d.isVisible()) << "the editor stays open with the typed values";
    EXPECT_EQ(d.white_edit->text(), "Tal");
    EXPECT_NE(d.result(), QDialog::Accepted);
}
