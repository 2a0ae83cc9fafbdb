// The game view and its panels offscreen, on games stored through the analysis
// database, and the main window's ways of opening it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <SQLiteCpp/Statement.h>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/calculations.h"
#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/dialogs/game_view.h"
#include "chess_gui/analysis/dialogs/moves_view.h"
#include "chess_gui/board_widget.h"
#include "chess_gui/db_manager.h"
#include "chess_gui/game_controller.h"
#include "chess_gui/layout_prefs.h"
#include "chess_gui/main_window.h"
#include "chess_gui/move_list_widget.h"
#include "chess_gui/paths.h"
#include "isolated_dirs.h"
#include "real_engine.h"
#include "scripted_prompts.h"

using analysis::AnalysisDatabase;
using analysis::GameView;
using analysis::Measurement;
using analysis::PlyMeasurement;

namespace {

// The placeholder the panels and the strip show wherever a figure is missing: no move at the
// current ply, an engine line without a score, or a statistic that was not supplied.
const QString DASH = QString::fromUtf8("\u2014");

// An analysed game of the moves: White's plies lose nothing, Black's lose a
// little more each move; ply 1 carries three engine lines.
Measurement analysed(const std::vector<std::string>& sans, const std::string& white = "Alpha",
                     const std::string& black = "Beta") {
    Measurement m;
    m.white = white;
    m.black = black;
    m.eco = "C20";
    m.opening = "King's Pawn";
    m.result = "*";
    m.engine_multipv = 3;
    // Each SAN becomes one ply, numbered from 1. With GAME's seven plies, White gets plies 1, 3, 5
    // and 7 and Black gets plies 2, 4 and 6.
    for (std::size_t i = 0; i < sans.size(); ++i) {
        PlyMeasurement p;
        p.ply = static_cast<int>(i + 1);
        p.side = i % 2 ? "black" : "white";
        p.played_san = sans[i];
        // Only index 2 (ply 3, White's Nf3) has a best move that differs from the played one. So
        // White's panel at ply 3 shows "2. d4" as best and "2. Nf3" as played.
        p.best_san = i == 2 ? "d4" : sans[i];
        // Indices 0 to 3 are Opening and the rest are Middle. This gives White opening plies 1 and
        // 3 and middle plies 5 and 7, which the phase table counts as 2 and 2.
        p.phase = i < 4 ? "Opening" : "Middle";
        p.best_eval_pawns = 0.3;
        // White's played score equals the best score, so White's loss is always zero. Black's
        // score falls by 0.25 per index: index 1 gives 0.05, index 3 gives 0.3 - 0.75 = -0.45, and
        // index 5 gives -0.95.
        p.played_eval_pawns = i % 2 ? 0.3 - 0.25 * static_cast<double>(i) : 0.3;
        p.eval_loss_pawns = p.best_eval_pawns - p.played_eval_pawns;
        p.assessment = analysis::assess_move(p.eval_loss_pawns);
        p.strength = analysis::per_move_strength(p.best_eval_pawns, p.played_eval_pawns);
        m.plies.push_back(p);
    }
    // Only ply 1 carries engine lines. The third line has neither move nor score and shows as "?"
    // with dashes in the alternatives panel. A game with no plies skips this step.
    if (!m.plies.empty())
        m.plies[0].legal_moves = {{"e2e4", "e4", 30, std::nullopt, 0.3},
                                  {"d2d4", "d4", 25, std::nullopt, 0.25},
                                  {"", "", std::nullopt, std::nullopt, 0.0}};
    m.n_plies = static_cast<int>(m.plies.size());
    // Both player measurements are built from the same per-ply values. The panels' counts and
    // percentages therefore follow from the assessments set above.
    m.white_measurement = analysis::build_player_measurement(m.plies, "white", m.white);
    m.black_measurement = analysis::build_player_measurement(m.plies, "black", m.black);
    m.source = "engine";
    return m;
}

// Seven plies leave White to move after Black's last reply. White has four plies and Black has
// three.
const std::vector<std::string> GAME{"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4"};

// Replays SAN moves from the start position. The tests compare the view's board with this result
// to check which position is shown.
chess::Board after(const std::vector<std::string>& sans) {
    chess::Board b;
    for (const auto& san : sans) b.push_san(san);
    return b;
}

// prompts records the message boxes raised by the view and the main window, and tests read them
// back through last_box() and shown. db_path lies inside the temporary directory, so each test
// starts without a database.
class GameViewTest : public ::testing::Test {
protected:
    IsolatedDirs dirs;
    QTemporaryDir files;
    ScriptedPrompts prompts;
    QString db_path = files.filePath("games.db");

    // Each call opens its own AnalysisDatabase on db_path and returns the id the insert assigns.
    // The view under test then opens the same file on its own.
    analysis::GameId store(const Measurement& m) {
        AnalysisDatabase db(db_path);
        return db.insert_measurement(m);
    }
    // Yields an empty string when the database returns no PGN for the id.
    std::string stored_pgn(analysis::GameId id) { return AnalysisDatabase(db_path).get_pgn(id).value_or(""); }
};

// --- Panels --------------------------------------------------------------------------

TEST(FontScalerTest, StepsStopAtTheirLimitsAndSizesNeverFallBelowSix) {
    QLabel label;
    analysis::FontScaler scaler;
    // At the starting scale of 1 the registered size 9 is applied unchanged.
    scaler.register_widget(&label, 9);
    EXPECT_EQ(label.font().pointSize(), 9);
    // Fifteen steps go past the upper limit, and the steps beyond it leave the scale at 2.5.
    for (int i = 0; i < 15; ++i) scaler.zoom_in();
    EXPECT_DOUBLE_EQ(scaler.scale(), 2.5);
    EXPECT_EQ(label.font().pointSize(), 22);  // 22.5, ties to even
    for (int i = 0; i < 30; ++i) scaler.zoom_out();
    // Thirty steps reach the lower limit of 0.6, where 9 x 0.6 = 5.4 would fall under the minimum
    // point size.
    EXPECT_DOUBLE_EQ(scaler.scale(), 0.6);
    EXPECT_EQ(label.font().pointSize(), 6);  // 5.4 held at the minimum
    // Counted in tenths, 1.5 x 9 = 13.5 is an exact tie and rounds to 14.
    EXPECT_EQ(analysis::FontScaler::point_size(9, 15), 14);
    // A scale of 15 tenths means 1.5. 11 x 1.5 = 16.5 is a tie and goes to the even 16, as 13.5
    // went to 14.
    EXPECT_EQ(analysis::FontScaler::point_size(11, 15), 16);  // 16.5
}

TEST(PlayerPanelTest, ShowsTheSidesFiguresAndOnlyItsOwnPlies) {
    const Measurement m = analysed(GAME);
    analysis::PlayerPanel white("white", "White");
    analysis::PlayerPanel black("black", "Black");
    // Both panels receive the whole measurement, and each one filters for its own side.
    white.set_measurement(m);
    black.set_measurement(m);
    EXPECT_EQ(white.name_label()->text(), "Alpha");
    EXPECT_EQ(white.name_label()->textFormat(), Qt::PlainText);
    // Row 0 counts White's plies whose loss is zero. That covers all four of them, hence 4 and
    // 100%.
    EXPECT_EQ(white.assessment_table()->item(0, 1)->text(), "4");  // four best moves
    EXPECT_EQ(white.assessment_table()->item(0, 2)->text(), "100%");
    EXPECT_EQ(white.phase_table()->item(0, 1)->text(), "2");   // opening plies 1 and 3
    EXPECT_EQ(white.phase_table()->item(1, 1)->text(), "2");   // middle plies 5 and 7
    EXPECT_EQ(white.phase_table()->item(3, 1)->text(), "2");   // middle plus end
    // Row 4 counts all four of White's plies.
    EXPECT_EQ(white.phase_table()->item(4, 1)->text(), "4");

    QSignalSpy best(&white, &analysis::PlayerPanel::best_move_clicked);
    QSignalSpy played(&white, &analysis::PlayerPanel::played_move_clicked);
    // Before any ply is set, both columns of both panels show the dash.
    for (auto* panel : {&white, &black}) {
        EXPECT_EQ(panel->value_label("Best Move")->text(), DASH);
        EXPECT_EQ(panel->detail_label("Played Move")->text(), DASH);
    }
    QTest::mouseClick(white.best_column(), Qt::LeftButton);
    QTest::mouseClick(white.played_column(), Qt::LeftButton);
    EXPECT_EQ(best.count() + played.count(), 0) << "ply 0 has no move to click";

    // Ply 3 is White's move, so Black's panel has nothing to show for it.
    white.set_current_ply(3);
    black.set_current_ply(3);
    EXPECT_EQ(white.detail_label("Best Move")->text(), "2. d4");
    EXPECT_EQ(white.detail_label("Played Move")->text(), "2. Nf3");
    // The played score of 0.3 is shown signed with two decimals.
    EXPECT_EQ(white.value_label("Played Move")->text(), "+0.30");
    EXPECT_EQ(black.detail_label("Played Move")->text(), DASH);
    black.set_current_ply(4);
    EXPECT_EQ(black.detail_label("Played Move")->text(), "2. ... Nc6");
    // Ply 4 is index 3, whose played score is 0.3 - 0.75 = -0.45.
    EXPECT_EQ(black.value_label("Played Move")->text(), "-0.45");
    QTest::mouseClick(white.best_column(), Qt::LeftButton);
    ASSERT_EQ(best.count(), 1);
    // The signal carries the ply the panel is showing.
    EXPECT_EQ(best.at(0).at(0).toInt(), 3);
    // The texts can be selected, yet a press on them is a click on their column too.
    QTest::mouseClick(white.value_label("Best Move"), Qt::LeftButton);
    QTest::mouseClick(white.detail_label("Played Move"), Qt::LeftButton);
    QLabel* caption = nullptr;
    for (QLabel* label : white.best_column()->findChildren<QLabel*>())
        if (label->text() == "Best Move") caption = label;
    ASSERT_NE(caption, nullptr);
    QTest::mouseClick(caption, Qt::LeftButton);  // a plain label passes the press on to the frame
    // Three best clicks: the column, its value label and its caption. One played click: the detail
    // label.
    EXPECT_EQ(best.count(), 3);
    EXPECT_EQ(played.count(), 1);
    EXPECT_TRUE(white.value_label("Best Move")->textInteractionFlags() & Qt::TextSelectableByMouse);

    // A side without any counted move shows 0% in every row.
    analysis::PlayerPanel empty("white", "White");
    // An empty game with an empty White name. The panel shows "Unknown" in place of the name.
    empty.set_measurement(analysed({}, ""));
    EXPECT_EQ(empty.name_label()->text(), "Unknown");
    // With no counted moves, each of the six rows shows 0% rather than failing on a zero total.
    for (int row = 0; row < 6; ++row) EXPECT_EQ(empty.assessment_table()->item(row, 2)->text(), "0%");
}

TEST(AlternativesPanelTest, RowsShowTheLinesAndQuestionMarksCannotBeChosen) {
    Measurement m = analysed(GAME);
    analysis::AlternativesPanel panel;
    QSignalSpy chosen(&panel, &analysis::AlternativesPanel::move_chosen);
    // Ply 1's three engine lines become three rows.
    panel.show_for_ply(&m.plies[0]);
    QTableWidget* table = panel.table();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(1, 0)->text(), "d4");
    EXPECT_EQ(table->item(1, 1)->text(), "+0.25");
    // The third column is the loss against the first line: 0.30 - 0.25 = +0.05.
    EXPECT_EQ(table->item(1, 2)->text(), "+0.05");
    EXPECT_EQ(table->item(2, 0)->text(), "?");
    EXPECT_EQ(table->item(2, 1)->text(), DASH);
    EXPECT_EQ(table->item(2, 2)->text(), DASH);
    // A click on the row without a move emits no move_chosen.
    emit table->cellClicked(2, 0);
    EXPECT_EQ(chosen.count(), 0);
    // A click in any column of a row with a move chooses that row's SAN.
    emit table->cellClicked(1, 2);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), "d4");

    // A single line (one-line analysis) loses nothing against itself.
    m.plies[0].legal_moves.resize(1);
    panel.show_for_ply(&m.plies[0]);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 2)->text(), "+0.00");
    // Ply 2 has no engine lines, so the table is emptied rather than left with ply 1's rows.
    panel.show_for_ply(&m.plies[1]);
    EXPECT_EQ(table->rowCount(), 0);
    panel.show_for_ply(nullptr);
    EXPECT_EQ(table->rowCount(), 0);
    // Twenty steps out bring the table font down to its floor.
    for (int i = 0; i < 20; ++i) panel.zoom_out();
    EXPECT_EQ(table->font().pointSize(), analysis::AlternativesPanel::MIN_TABLE_PT);
}

// --- The view ---------------------------------------------------------------------------

TEST_F(GameViewTest, AStoredGameOpensBoundAndFollowsTheCursor) {
    const analysis::GameId id = store(analysed(GAME));
    GameView view(nullptr, &prompts);
    QSignalSpy plies(&view, &GameView::ply_changed);
    // Giving both a path and an id binds the view to the stored game, which enables the
    // moves-table button.
    view.set_measurement(analysed(GAME), std::nullopt, std::nullopt, db_path, id);
    EXPECT_TRUE(view.bound());
    EXPECT_TRUE(view.move_list_panel()->table_button()->isEnabled());
    EXPECT_EQ(view.move_list_panel()->move_list()->moves.size(), 7);
    // evals is indexed from 0, so entry 3 is ply 4, Black's -0.45.
    EXPECT_EQ(view.move_list_panel()->move_list()->evals[3], "-0.45");
    // Loading a game emits ply_changed once, for the start position.
    ASSERT_EQ(plies.count(), 1);
    EXPECT_EQ(plies.at(0).at(0).toInt(), 0);

    // As the clicks show, the buttons are start, back one, forward one and end, in that order.
    const QList<QPushButton*>& steps = view.board_panel()->step_buttons;
    steps[3]->click();
    EXPECT_EQ(view.model().current_ply(), 7);
    // Forward at the last ply leaves the cursor on 7.
    steps[2]->click();  // already at the end
    EXPECT_EQ(plies.last().at(0).toInt(), 7);
    steps[1]->click();
    steps[1]->click();
    EXPECT_EQ(view.board_panel()->board->board, after({"e4", "e5", "Nf3", "Nc6", "Bb5"}));
    // After five plies Black is to move, and player_color follows that.
    EXPECT_EQ(view.board_panel()->board->player_color, chess::Color::Black);
    EXPECT_EQ(view.move_list_panel()->move_list()->current_ply, 5);
    // Ply 5 is White's third move.
    EXPECT_EQ(view.player_panel("white")->detail_label("Played Move")->text(), "3. Bb5");
    steps[0]->click();
    EXPECT_EQ(view.model().current_ply(), 0);
    // Ply 0 has no engine lines, so the alternatives table is empty.
    EXPECT_EQ(view.alternatives_panel()->table()->rowCount(), 0);
    // A click in the move list moves the cursor to ply 1, whose three lines fill the table.
    view.move_list_panel()->move_list()->move_clicked(1);
    EXPECT_EQ(view.alternatives_panel()->table()->rowCount(), 3);
}

TEST_F(GameViewTest, ExploringALineAndComingBack) {
    GameView view(nullptr, &prompts);
    // Without a path and an id the view is unbound, and the moves-table button stays disabled.
    view.set_measurement(analysed({"e4", "e5", "Nf3", "d6"}));
    EXPECT_FALSE(view.bound());
    EXPECT_FALSE(view.move_list_panel()->table_button()->isEnabled());
    view.go_to_ply(3);
    BoardWidget* board = view.board_panel()->board;
    QSignalSpy fens(&view, &GameView::analyse_position_requested);
    // Moves made on the board from ply 3 leave the game's own Nf3 d6 path and start an exploration
    // line.
    emit board->move_made(*board->board.parse_san("c6"));
    emit board->move_made(*board->board.parse_san("Bb5"));
    EXPECT_FALSE(view.board_panel()->exploration_bar->isHidden());
    // The label numbers the line from its branch point: Black's second move, then White's third.
    EXPECT_EQ(view.board_panel()->exploration_label->text(),
              "Exploring (ratings still describe the played game): 2... c6 3. Bb5");
    view.board_panel()->analyse_button->click();
    ASSERT_EQ(fens.count(), 1);
    // The request carries the explored position's FEN, not the game's position at the cursor.
    EXPECT_EQ(fens.at(0).at(0).toString().toStdString(), after({"e4", "e5", "Nf3", "c6", "Bb5"}).fen());
    // Back one takes back only the last move of the line.
    view.board_panel()->back_one_button->click();
    EXPECT_EQ(board->board, after({"e4", "e5", "Nf3", "c6"}));
    // Return drops the whole line and shows ply 3 again. The cursor never moved.
    view.board_panel()->return_button->click();
    EXPECT_TRUE(view.board_panel()->exploration_bar->isHidden());
    EXPECT_EQ(board->board, after({"e4", "e5", "Nf3"}));
    EXPECT_EQ(view.model().current_ply(), 3);

    // The best move of White's ply 3 replaces it on the board; the cursor stays.
    view.player_panel("white")->best_move_clicked(3);
    EXPECT_EQ(board->board, after({"e4", "e5", "d4"}));
    EXPECT_EQ(view.model().current_ply(), 3);
    // An alternative of ply 1 starts a line from the start position.
    view.go_to_ply(1);
    // The alternative of ply 1 is played from the position before ply 1, which is the start
    // position.
    view.alternatives_panel()->move_chosen("d4");
    EXPECT_EQ(view.board_panel()->exploration_label->text(),
              "Exploring (ratings still describe the played game): 1. d4");
    // Stepping forward ends the exploration and moves the cursor from 1 to 2.
    view.board_panel()->step_buttons[2]->click();
    EXPECT_TRUE(view.board_panel()->exploration_bar->isHidden());
    EXPECT_EQ(board->board, after({"e4", "e5"}));
}

TEST_F(GameViewTest, AnAnnotationSavedStaysAfterReopening) {
    const analysis::GameId id = store(analysed(GAME));
    {
        GameView view(nullptr, &prompts);
        view.set_measurement(analysed(GAME), std::nullopt, std::nullopt, db_path, id);
        view.set_measurement(analysed(GAME), std::nullopt, std::nullopt, db_path, id);  // a reload
        view.go_to_ply(2);
        // Ply 2 is Black's e5. It gets the comment "solid" and NAG 1, which the PGN writes as $1.
        emit view.move_list_panel()->move_list()->annotation_changed(2, "solid", NagSet{1});
        BoardWidget* board = view.board_panel()->board;
        emit board->move_made(*board->board.parse_san("d4"));  // marks drawn while exploring
        // Marks drawn while exploring still go to the game's ply 2. The stored text holds them as
        // [%csl Re5] inside e5's comment.
        emit board->annotations_changed({{"e5", "R"}}, {});
    }
    const std::string stored = stored_pgn(id);
    EXPECT_NE(stored.find("e5 $1 { solid [%csl Re5] }"), std::string::npos) << stored;

    GameView reopened(nullptr, &prompts);
    reopened.set_measurement(analysed(GAME), std::nullopt, std::nullopt, db_path, id);
    // comments is indexed from 0, so entry 1 belongs to ply 2.
    EXPECT_EQ(reopened.move_list_panel()->move_list()->comments[1], "solid");
    reopened.go_to_ply(2);
    // first holds the square marks: the one red mark on e5.
    const auto marks = reopened.board_panel()->board->get_annotations();
    ASSERT_EQ(marks.first.size(), 1);
    EXPECT_EQ(marks.first[0].sq, "e5");
}

TEST_F(GameViewTest, AnUnboundViewKeepsEditsOnScreenOnly) {
    const analysis::GameId id = store(analysed(GAME));
    const std::string before = stored_pgn(id);
    GameView view(nullptr, &prompts);
    // The path without an id (or the other way round) is no binding.
    view.set_measurement(analysed(GAME), std::nullopt, std::nullopt, db_path, std::nullopt, before);
    EXPECT_FALSE(view.bound());
    emit view.move_list_panel()->move_list()->annotation_changed(1, "mine", NagSet{});
    // The edit lands in the view's model, while the stored PGN stays byte for byte the same.
    EXPECT_EQ(view.model().annotations()[1].comment, "mine");
    EXPECT_EQ(stored_pgn(id), before);
}

TEST_F(GameViewTest, AGameWithoutAnalysisShowsItsStartAndStaysThere) {
    Measurement none = analysed({});
    GameView view(nullptr, &prompts);
    view.set_measurement(none);
    // With no plies, every step button leaves the cursor at 0.
    for (QPushButton* button : view.board_panel()->step_buttons) {
        button->click();
        EXPECT_EQ(view.model().current_ply(), 0);
    }
    EXPECT_EQ(view.board_panel()->board->board, chess::Board());
    EXPECT_TRUE(view.move_list_panel()->move_list()->moves.isEmpty());
    // The strip still shows the names. Without statistics, the rating cell holds the dash.
    EXPECT_EQ(view.aggregates()->cell(0, 0)->text(), "Alpha");
    EXPECT_EQ(view.aggregates()->cell(0, 2)->text(), DASH);
}

TEST_F(GameViewTest, TheAggregatesStripShowsEachSidesStanding) {
    analysis::PlayerStats white;
    white.n_games = 12;
    white.rating_ome = 2412.5;
    white.elo_external = 2350;
    analysis::PlayerStats black;
    black.n_games = 3;
    black.gsr_overall = 1999.5;
    black.rating_ome = 1500;
    GameView view(nullptr, &prompts);
    view.set_measurement(analysed(GAME), white, black);
    analysis::AggregatesStrip* strip = view.aggregates();
    EXPECT_EQ(strip->cell(0, 1)->text(), "12");
    // 2412.5 shows as 2412, and 1999.5 below shows as 2000: each half goes to its even neighbour.
    EXPECT_EQ(strip->cell(0, 2)->text(), "2412");
    EXPECT_EQ(strip->cell(0, 3)->text(), "2350");
    // Column 2 shows Black's gsr_overall rather than its rating_ome of 1500, while White's column
    // 2 falls back to rating_ome.
    EXPECT_EQ(strip->cell(1, 2)->text(), "2000");
    // Black has no elo_external, so its column 3 shows the dash.
    EXPECT_EQ(strip->cell(1, 3)->text(), DASH);
    // Another game without figures for Black keeps Black's earlier ones.
    view.set_measurement(analysed(GAME, "Gamma", "Delta"), white, std::nullopt);
    EXPECT_EQ(strip->cell(1, 0)->text(), "Delta");
    EXPECT_EQ(strip->cell(1, 2)->text(), "2000");
}

// The game view's window goes no smaller than its panels need, and at that
// size every caption and figure of the player panels shows whole, a mate's
// evaluation included.
TEST_F(GameViewTest, TheSmallestGameWindowCutsNoTextOfThePlayerPanels) {
    Measurement m = analysed(GAME);
    // Ply 5 gets the largest evaluation in the game and a longer best move, so its labels need the
    // most room.
    m.plies[4].best_eval_pawns = -428.0;
    m.plies[4].played_eval_pawns = -428.0;
    m.plies[4].best_san = "Qxf7+";
    MainWindow w;
    w.set_prompts(&prompts);
    // Opened this way, the window is not modal and is kept in open_game_views.
    w.open_game_view(m, std::nullopt, QString(), nullptr, false);
    ASSERT_EQ(w.open_game_views.size(), 1);
    QDialog* window = w.open_game_views[0];
    auto* shown = window->findChild<GameView*>();
    shown->go_to_ply(5);
    QCoreApplication::processEvents();
    const QSize smallest = window->minimumSize();
    EXPECT_GE(smallest.width(), 1100);
    // expandedTo returns smallest unchanged only if smallest already covers the view's size hint
    // in both width and height.
    EXPECT_EQ(smallest.expandedTo(shown->minimumSizeHint()), smallest) << "the window may squeeze the panels";
    window->close();

    // The test screen is smaller than that window: the view is laid out in a
    // plain widget held at the window's smallest size.
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    // With no size constraint the layout leaves the host's size alone, so setFixedSize below holds
    // the view at exactly the window's smallest size.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    auto* view = new GameView(&host, &prompts);
    layout->addWidget(view);
    view->set_measurement(m);
    host.setFixedSize(smallest);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    view->go_to_ply(5);
    QCoreApplication::processEvents();
    for (const char* side : {"white", "black"}) {
        analysis::PlayerPanel* panel = view->player_panel(side);
        for (QLabel* label : panel->findChildren<QLabel*>()) {
            // Labels hidden in the panel, or without text, take no room and are skipped.
            if (!label->isVisibleTo(panel) || label->text().isEmpty()) continue;
            SCOPED_TRACE(label->text().toStdString());
            // The flags repeat the label's own alignment and wrapping, so boundingRect measures
            // the space the label really needs.
            const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
            const QRect needed = label->fontMetrics().boundingRect(label->contentsRect(), flags, label->text());
            EXPECT_LE(needed.width(), label->contentsRect().width());
            EXPECT_LE(needed.height(), label->contentsRect().height());
        }
    }
}

TEST_F(GameViewTest, AFailingMovesTableIsReported) {
    const analysis::GameId id = store(analysed(GAME));
    GameView view(nullptr, &prompts);
    view.set_measurement(analysed(GAME), std::nullopt, std::nullopt, db_path, id);
    QString opened_for;
    // The opener records what it is called with and then throws. The view must catch the error and
    // report it.
    view.open_moves_table = [&](QWidget*, const QString& path, analysis::GameId game) {
        opened_for = path + "#" + QString::number(game);
        throw analysis::DatabaseError("database is locked");
    };
    view.move_list_panel()->table_button()->click();
    EXPECT_EQ(opened_for, db_path + "#" + QString::number(id));
    // Each box is recorded as title|text. The text holds the error message, the error's type and
    // the game id.
    EXPECT_EQ(prompts.last_box(),
              QString("Open table failed|Could not open the moves table:\n\ndatabase is locked\n\n"
                      "DatabaseError while opening the moves table of game #%1")
                  .arg(id));
}

TEST_F(GameViewTest, TheLayoutLockFreezesEverySplitter) {
    {
        GameView view(nullptr, &prompts);
        // Checking the lock stores the setting and hides every splitter handle by setting its
        // width to 0.
        view.lock_box()->setChecked(true);
        EXPECT_TRUE(paths::open_settings()->value("lock/game_view").toBool());
        for (QSplitter* s : view.splitters()) EXPECT_EQ(s->handleWidth(), 0);
        // persist_layout writes one key per splitter. The loop below checks all four.
        view.persist_layout();
    }
    for (const char* key : {"main", "right", "players", "notation"})
        EXPECT_TRUE(paths::open_settings()->contains(QString("split/game_view/") + key)) << key;
    // With the global lock set, a new view starts locked and its own box cannot be unchecked.
    layout_prefs::set_global_locked(true);
    GameView view(nullptr, &prompts);
    EXPECT_TRUE(view.lock_box()->isChecked());
    EXPECT_FALSE(view.lock_box()->isEnabled());
}

// --- The main window -------------------------------------------------------------------------

TEST_F(GameViewTest, TheMainWindowOpensAStoredGameModallyAndKeepsItsLayout) {
    const analysis::GameId id = store(analysed(GAME));
    db_manager::instance().set_current(db_path);
    MainWindow w;
    w.set_prompts(&prompts);
    QWidget browser;
    QString title, table_title;
    GameView* shown = nullptr;
    // run_dialog stands in place of the modal run. It records titles and rejects each dialog,
    // including the moves table opened from inside the game view.
    w.run_dialog = [&](QDialog& dialog) {
        if (qobject_cast<analysis::MovesView*>(&dialog)) {
            table_title = dialog.windowTitle();
            return int(QDialog::Rejected);
        }
        title = dialog.windowTitle();
        shown = dialog.findChild<GameView*>();
        // The game dialog belongs to the widget passed as its parent, not to the main window.
        EXPECT_EQ(dialog.parentWidget(), &browser);
        if (shown) {
            EXPECT_TRUE(shown->bound());
            // Alpha has one stored game, so the strip counts 1.
            EXPECT_EQ(shown->aggregates()->cell(0, 1)->text(), "1");
            shown->move_list_panel()->table_button()->click();
        }
        dialog.reject();
        return int(QDialog::Rejected);
    };
    w.on_open_stored_game(id, &browser);
    EXPECT_EQ(title, QString::fromUtf8("Game Strength \u2014 Alpha vs Beta"));
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(table_title, QString::fromUtf8("Moves \u2014 game #%1").arg(id));
    // A game opened modally is not added to open_game_views.
    EXPECT_TRUE(w.open_game_views.isEmpty());
    EXPECT_TRUE(paths::open_settings()->contains("split/game_view/main"));
    EXPECT_TRUE(paths::open_settings()->contains("win/game_view/geometry") ||
                !paths::open_settings()->allKeys().filter("win/game_view/").isEmpty());
    // Nothing went wrong, so no box was raised.
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// Games without player names are no one player's: the strip gives their sides no figures,
// however many such games the database holds; a named player's games are counted.
TEST_F(GameViewTest, TheStripCountsNoGamesUnderAMissingName) {
    // Three games: both sides unnamed, an unnamed White against Beta, and Alpha against Beta.
    store(analysed(GAME, "?", "?"));
    const analysis::GameId id = store(analysed(GAME, "?", "Beta"));
    store(analysed(GAME));
    db_manager::instance().set_current(db_path);
    MainWindow w;
    w.set_prompts(&prompts);
    QStringList white, black;
    w.run_dialog = [&](QDialog& dialog) {
        if (auto* shown = dialog.findChild<GameView*>())
            for (int i = 0; i < 4; ++i) {
                white << shown->aggregates()->cell(0, i)->text();
                black << shown->aggregates()->cell(1, i)->text();
            }
        dialog.reject();
        return int(QDialog::Rejected);
    };
    QWidget browser;
    w.on_open_stored_game(id, &browser);
    ASSERT_EQ(white.size(), 4);
    // Two games are stored under "?" for White, yet the strip gives that side no figures.
    EXPECT_EQ(white, (QStringList{"?", DASH, DASH, DASH}));
    EXPECT_EQ(black[0], "Beta");
    // Beta's two named games are counted: this one and the one against Alpha.
    EXPECT_EQ(black[1], "2");
    for (const char* name : {"", "?", " ? ", "\t"}) EXPECT_FALSE(analysis::names_a_player(name)) << name;
    for (const char* name : {"Alpha", "??", "A?"}) EXPECT_TRUE(analysis::names_a_player(name)) << name;
}

TEST_F(GameViewTest, AStoredGameThatCannotBeReadGivesAClearMessage) {
    const analysis::GameId id = store(analysed(GAME));
    db_manager::instance().set_current(db_path);
    MainWindow w;
    w.set_prompts(&prompts);
    int runs = 0;
    w.run_dialog = [&](QDialog&) { return ++runs, int(QDialog::Rejected); };
    // An id beyond the last one stored is reported by its number.
    w.on_open_stored_game(id + 1, nullptr);
    EXPECT_EQ(prompts.last_box(), QString("Open game|No game with id=%1").arg(id + 1));

    const QString broken = files.filePath("broken.db");
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A file of 4096 bytes that are not a database. Opening the game from it raises a critical
        // box, and no dialog is ever run.
        file.write(QByteArray(4096, 'x'));
    }
    db_manager::instance().set_current(broken);
    w.on_open_stored_game(id, nullptr);
    ASSERT_FALSE(prompts.shown.isEmpty());
    EXPECT_EQ(prompts.shown.last().kind, "critical");
    EXPECT_EQ(prompts.shown.last().title, "Open game");
    EXPECT_FALSE(prompts.shown.last().text.isEmpty());
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(w.open_game_views.isEmpty());
}

TEST_F(GameViewTest, AGameWhoseStoredPgnIsUnreadableStillShowsItsMoves) {
    const analysis::GameId id = store(analysed(GAME));
    // A PGN of only spaces cannot be read as a game.
    AnalysisDatabase(db_path).set_pgn_text(id, "  ");
    GameView view(nullptr, &prompts);
    view.set_measurement(analysed(GAME), std::nullopt, std::nullopt, db_path, id);
    view.go_to_ply(7);
    // The moves still come from the measurement, so the last ply shows the game's final position.
    EXPECT_EQ(view.board_panel()->board->board, after(GAME));
    emit view.move_list_panel()->move_list()->annotation_changed(3, "lost", NagSet{});
    // An edit is not written over the unreadable stored text.
    EXPECT_EQ(stored_pgn(id), "  ");
}

TEST_F(GameViewTest, AnalysePositionAnalysesTheShownPositionOnTheMainBoard) {
    const QString engine = answering_marovant();
    if (engine.isEmpty()) GTEST_SKIP() << "the built engine does not answer";
    MainWindow w(engine);
    w.set_prompts(&prompts);
    // The text passed here ends up at the end of the window title.
    w.open_game_view(analysed(GAME), std::nullopt, " (test)");
    ASSERT_EQ(w.open_game_views.size(), 1);
    QDialog* host = w.open_game_views[0];
    ASSERT_TRUE(host);
    EXPECT_TRUE(host->windowTitle().endsWith(" (test)"));
    GameView* view = host->findChild<GameView*>();
    ASSERT_TRUE(view);
    view->go_to_ply(4);
    host->showMaximized();
    // The request starts analysis on the main controller, from the position at the view's cursor.
    view->board_panel()->analyse_button->click();
    ASSERT_TRUE(w.controller->analysing()) << prompts.last_box().toStdString();
    EXPECT_EQ(w.controller->board().fen(), after({"e4", "e5", "Nf3", "Nc6"}).fen());
    // The game window leaves its maximized state when analysis starts.
    EXPECT_FALSE(host->isMaximized());
    // A second request moves the running analysis to the new position.
    view->go_to_ply(5);
    // A second request moves the running analysis to ply 5's position without stopping it.
    view->board_panel()->analyse_button->click();
    EXPECT_TRUE(w.controller->analysing());
    EXPECT_EQ(w.controller->board().fen(), after({"e4", "e5", "Nf3", "Nc6", "Bb5"}).fen());
    w.on_toggle_analysis();
    EXPECT_FALSE(w.controller->analysing());
    host->close();
}

}  // namespace
