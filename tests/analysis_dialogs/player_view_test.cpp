// The player window on a real database file: search, the All and Selected
// columns, the external Elo and the request to list a player's games.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSpinBox>

#include "analysis/database_support.h"
#include "chess_gui/analysis/dialogs/player_view.h"
#include "chess_gui/scripted_prompts.h"

using namespace analysis;

namespace {

// The dash that the view shows where a column has no value to compute.
const QString DASH = QString::fromUtf8("\u2014");

class PlayerViewTest : public ::testing::Test {
protected:
    // Three games with five distinct players: Anderssen is White twice, while Kieseritzky, Karpov,
    // Marovant and Tal appear once each.
    void SetUp() override {
        AnalysisDatabase db(path);
        add(db, "Anderssen", "Kieseritzky", "1851.06.21");
        add(db, "Anderssen", "Karpov", "1853.05.01");
        add(db, "Marovant", "Tal", "1960.01.01");
    }
    // Every game is the same short analysed game with result 1-0; only the names and the dotted
    // date differ.
    static void add(AnalysisDatabase& db, const std::string& white, const std::string& black, const std::string& date) {
        Measurement m = dbtest::analysed_game(dbtest::SCHOLARS_MATE, white, black);
        m.date = date;
        m.result = "1-0";
        db.insert_measurement(m);
    }
    // Returns the item texts as displayed, which carry suffixes such as "  (1 games)" after the
    // name.
    QStringList entries(const PlayerView& view) {
        QStringList texts;
        for (int i = 0; i < view.player_list()->count(); ++i) texts << view.player_list()->item(i)->text();
        return texts;
    }
    // Matches on the UserRole data, which holds the bare name, because the visible text includes
    // the count and the ELO suffixes.
    void select(PlayerView& view, const QString& name) {
        for (int i = 0; i < view.player_list()->count(); ++i)
            if (view.player_list()->item(i)->data(Qt::UserRole).toString() == name)
                view.player_list()->item(i)->setSelected(true);
    }

    dbtest::ScratchFolder folder;
    QString path = folder.file("games.db");
    ScriptedPrompts prompts;
};

}  // namespace

TEST_F(PlayerViewTest, SearchListsMatchingPlayersInAnyCase) {
    PlayerView view(path, nullptr, prompts);
    // With no player chosen, the title names the program; the list holds all five players.
    EXPECT_EQ(view.windowTitle(), QString::fromUtf8("Players \u2014 MAROVANT"));
    EXPECT_EQ(view.player_list()->count(), 5);
    // The search is trimmed and ignores case: "ar" is found in Karpov and Marovant but not in
    // Anderssen, Kieseritzky or Tal.
    view.search_field()->setText(" AR ");
    QStringList names;
    // Only the text before "  (" is the name; the list order is not what is being tested, so the
    // names are sorted before comparing.
    for (const QString& e : entries(view)) names << e.section("  (", 0, 0);
    names.sort();
    EXPECT_EQ(names, (QStringList{"Karpov", "Marovant"}));
    view.search_field()->clear();
    EXPECT_EQ(view.player_list()->count(), 5);
}

TEST_F(PlayerViewTest, FiltersNarrowOnlyTheSelectedColumnOnceAPlayerIsChosen) {
    PlayerView view(path, nullptr, prompts);
    // Setting a filter before any player is chosen raises no box and leaves both columns empty.
    view.opponent_field()->setText("Karpov");
    EXPECT_EQ(view.heading(), "(no player selected)");
    EXPECT_EQ(view.column_texts(1).games_plies, "0 / 0");
    EXPECT_EQ(view.column_texts(0).final_strength, DASH);
    EXPECT_TRUE(prompts.shown.isEmpty());

    // Anderssen has two games, against Kieseritzky and Karpov; the Karpov filter keeps one win, so
    // column 1 (Selected) reads 1 / 0 / 0.
    select(view, "Anderssen");
    EXPECT_EQ(view.heading(), "Anderssen");
    EXPECT_EQ(view.summary(), "2 total games, 1 match current filters");
    EXPECT_EQ(view.column_texts(1).results, "1 / 0 / 0");

    // clear_filters empties the opponent field, so both of Anderssen's games match again.
    view.clear_filters();
    EXPECT_EQ(view.opponent_field()->text(), "");
    EXPECT_EQ(view.summary(), "2 total games, 2 match current filters");

    // Games in 1851 and 1853; none in 1852.
    view.year_from_box()->setValue(1852);
    view.year_to_box()->setValue(1852);
    EXPECT_EQ(view.summary(), "2 total games, 0 match current filters");
    const PlayerColumnTexts all = view.column_texts(0), selected = view.column_texts(1);
    EXPECT_EQ(all.games_plies.section(" / ", 0, 0), "2");
    EXPECT_NE(all.final_strength, DASH);
    EXPECT_EQ(selected.games_plies, "0 / 0");
    EXPECT_EQ(selected.final_strength, DASH);
    EXPECT_EQ(selected.opening_knowledge, DASH);
    EXPECT_EQ(selected.playing_strength, DASH);
}

TEST_F(PlayerViewTest, ExternalEloIsStoredShownAndClearedWithZero) {
    PlayerView view(path, nullptr, prompts);
    // Without a selection, the only effect is a box.
    view.set_external_elo();
    EXPECT_EQ(prompts.last_box(), "Set ELO|Select a player first.");

    select(view, "Karpov");
    // The next integer prompt is answered with 2600.
    prompts.int_answers << 2600;
    view.set_external_elo();
    // The prompt records its label and, after '|', the value it starts from, here 0 because no ELO
    // is stored yet.
    EXPECT_EQ(prompts.shown.last().text, "External ELO for Karpov\n(0 to clear):|0");
    EXPECT_TRUE(entries(view).contains("Karpov  (1 games)  [ELO 2600]"));
    EXPECT_EQ(view.column_texts(0).external_elo, "2600");
    EXPECT_EQ(view.heading(), "Karpov");
    // After the change the list is rebuilt with Karpov's new suffix, and no item stays selected
    // while the heading keeps Karpov.
    EXPECT_TRUE(view.player_list()->selectedItems().isEmpty());

    // Zero clears the value: this prompt starts from the stored 2600, and afterwards the entry has
    // no ELO suffix and the column shows the dash.
    prompts.int_answers << 0;
    view.set_external_elo();
    EXPECT_EQ(prompts.shown.last().text, "External ELO for Karpov\n(0 to clear):|2600");
    EXPECT_TRUE(entries(view).contains("Karpov  (1 games)"));
    EXPECT_EQ(view.column_texts(0).external_elo, DASH);

    // No answer is queued, so the prompt counts as cancelled and the stored value stays cleared.
    view.set_external_elo();  // cancelled: nothing changes
    EXPECT_EQ(view.column_texts(0).external_elo, DASH);
}

TEST_F(PlayerViewTest, ViewGamesAsksForThePlayerThenCloses) {
    PlayerView view(path, nullptr, prompts);
    // The spy records each emitted request together with the player's name as its argument.
    QSignalSpy requested(&view, &PlayerView::games_for_player_requested);
    view.view_games();
    EXPECT_EQ(prompts.last_box(), "View games|Select a player first.");
    EXPECT_EQ(requested.count(), 0);

    select(view, "Tal");
    view.view_games();
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.first().first().toString(), "Tal");
    // After emitting the request, the view closes as accepted.
    EXPECT_EQ(view.result(), QDialog::Accepted);
}

TEST_F(PlayerViewTest, AnUnreadableFileReportsADatabaseError) {
    const QString bad = folder.file("not_a.db");
    // The text is long enough that opening fails for not being a database; the constructor already
    // reports this, and the list stays empty.
    dbtest::write_file(bad, "this is no database, just text that is long enough to be read as a header");
    PlayerView view(bad, nullptr, prompts);
    EXPECT_TRUE(prompts.last_box().startsWith("Database error|"));
    EXPECT_EQ(view.player_list()->count(), 0);
}
