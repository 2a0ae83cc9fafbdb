// The compare window on real database files: the placeholder of an empty
// picker, a chosen pair side by side, a run that went away meanwhile, and an
// unreadable file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QStandardItemModel>

#include "analysis/database_support.h"
#include "chess_gui/analysis/dialogs/compare_view.h"
#include "chess_gui/scripted_prompts.h"

using namespace analysis;

namespace {

// The em dash shown in a column that has no run to display.
const QString DASH = QString::fromUtf8("\u2014");

// Stores one analysed game as a new row and returns its id. The tests treat a multipv of 1 as the
// Imperfect run, shown in column 0, and any larger multipv as the Perfect run, shown in column 1.
GameId store_run(const QString& path, const std::string& white, int multipv, double white_gsr) {
    AnalysisDatabase db(path);
    Measurement m = dbtest::analysed_game(dbtest::SCHOLARS_MATE, white, "Black");
    m.eco = "C20";
    m.engine_id = "marovant";
    m.engine_depth = 8;
    m.engine_multipv = multipv;
    m.analyzed_at = "2026-03-01T12:00:00+00:00";
    m.white_measurement.gsr_overall = white_gsr;
    m.black_measurement.gsr_overall = 1700.0;
    return db.insert_measurement(m);
}

class CompareViewTest : public ::testing::Test {
protected:
    dbtest::ScratchFolder folder;
    QString path = folder.file("runs.db");
    // Message boxes are recorded here as "title|text" entries instead of being shown.
    ScriptedPrompts prompts;
};

}  // namespace

TEST_F(CompareViewTest, WithoutPairsOnlyTheDisabledPlaceholderIsOffered) {
    store_run(path, "Once", 1, 1800.0);
    CompareView view(path, nullptr, prompts);
    EXPECT_EQ(view.windowTitle(), QString::fromUtf8("Compare modes \u2014 perfect vs imperfect"));
    ASSERT_EQ(view.picker()->count(), 1);
    EXPECT_EQ(view.picker()->currentText(),
              QString::fromUtf8("(no games analyzed in both modes \u2014 run a game twice)"));
    EXPECT_FALSE(view.picker()->isEnabled());
    auto* model = qobject_cast<QStandardItemModel*>(view.picker()->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(0)->isEnabled());
    EXPECT_EQ(view.column_texts(0).white, DASH);
    EXPECT_EQ(view.column_texts(1).engine, DASH);
    EXPECT_EQ(view.difference(), "");
    EXPECT_EQ(view.status(), "");
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(CompareViewTest, AChosenPairShowsBothRunsAndTheirDifference) {
    store_run(path, "Older", 1, 1600.0);
    store_run(path, "Older", 4, 1610.0);
    store_run(path, "Twice", 1, 1800.0);
    const GameId perfect = store_run(path, "Twice", 8, 1822.5);
    {
        AnalysisDatabase db(path);
        db.conn().exec("UPDATE games SET date = '2001.01.01' WHERE white = 'Twice'");
        db.conn().exec("UPDATE games SET date = '1999.01.01' WHERE white = 'Older'");
    }
    CompareView view(path, nullptr, prompts);
    ASSERT_EQ(view.picker()->count(), 2);
    EXPECT_TRUE(view.picker()->isEnabled());
    EXPECT_EQ(view.picker()->currentText(), "Twice vs Black  (C20, 2001.01.01)");
    EXPECT_EQ(view.column_texts(0).white, "1800.00");
    EXPECT_EQ(view.column_texts(1).white, "1822.50");
    EXPECT_EQ(view.column_texts(1).black, "1700.00");
    EXPECT_EQ(view.column_texts(1).depth, "8");
    // 1822.5 − 1800 = +22.5 for White; Black is 1700 in both runs, so +0.0.
    EXPECT_EQ(view.difference(), "Perfect minus Imperfect:  White +22.5    Black +0.0");

    view.picker()->setCurrentIndex(1);
    EXPECT_EQ(view.difference(), "Perfect minus Imperfect:  White +10.0    Black +0.0");

    // The perfect run is deleted while the window is open.
    AnalysisDatabase(path).delete_game(perfect);
    view.picker()->setCurrentIndex(0);
    EXPECT_EQ(view.status(), "Missing Perfect run for this game.");
    EXPECT_EQ(view.difference(), "");
    // Only the missing run's column falls back to dashes; the Imperfect column still shows its
    // figures.
    EXPECT_EQ(view.column_texts(1).white, DASH);
    EXPECT_EQ(view.column_texts(0).white, "1800.00");
}

TEST_F(CompareViewTest, AnUnreadableFileReportsADatabaseErrorAndLeavesThePickerEmpty) {
    const QString bad = folder.file("not_a.db");
    dbtest::write_file(bad, "this is no database, just text that is long enough to be read as a header");
    CompareView view(bad, nullptr, prompts);
    // Opening a file that is not a database shows an error box instead of throwing out of the
    // constructor.
    EXPECT_TRUE(prompts.last_box().startsWith("Database error|"));
    EXPECT_EQ(view.picker()->count(), 0);
    EXPECT_EQ(view.column_texts(0).white, DASH);
}
