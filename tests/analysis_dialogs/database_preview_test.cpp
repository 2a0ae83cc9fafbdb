// The browser's preview pane on real database files: showing games never
// writes, stepping and clicking through the tree, moves and inserted engine
// moves written back into the shown game's PGN, bad or missing PGN, and
// comments from the notation menu.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QLabel>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/dialogs/database_preview.h"
#include "chess_gui/board_widget.h"
#include "chess_gui/move_list_widget.h"
#include "chesslib/pgn.h"
#include "chess_gui/isolated_dirs.h"
#include "chess_gui/scripted_prompts.h"

using analysis::AnalysisDatabase;
using analysis::DatabasePreviewPane;
using analysis::GameId;
using analysis::Measurement;

namespace {

// The main line is e4 e5 Nf3 Nc6, with 1... c5 2. Nf3 d6 as a side line; the PGN carries ECO C60,
// while add_row stores an empty eco column for the row.
const char* const TAL_GAME =
    "[Event \"Match\"]\n[White \"Tal\"]\n[Black \"Botvinnik\"]\n[Result \"1-0\"]\n[ECO \"C60\"]\n\n"
    "1. e4 e5 (1... c5 2. Nf3 d6) 2. Nf3 Nc6 1-0";

// Plays the SAN moves from the given board, which is the standard start position unless another is
// passed.
chess::Board after(std::initializer_list<const char*> sans, chess::Board board = {}) {
    for (const char* san : sans) board.push_san(san);
    return board;
}

// Dereferences the parse result without a check, so only SAN that is legal on the board may be
// passed.
chess::Move move_of(const chess::Board& board, const char* san) { return *board.parse_san(san); }

// An analysed game: each ply is (played, engine's best).
Measurement analysed(const std::vector<std::pair<std::string, std::string>>& plies) {
    Measurement m;
    m.white = "Carlsen";
    m.black = "Caruana";
    m.date = "2018-11-09";
    m.eco = "C42";
    m.result = "*";
    m.engine_id = "Marovant";
    m.engine_depth = 10;
    m.engine_multipv = 1;
    for (std::size_t i = 0; i < plies.size(); ++i) {
        analysis::PlyMeasurement p;
        p.ply = static_cast<int>(i + 1);
        p.side = i % 2 ? "black" : "white";
        p.played_san = plies[i].first;
        p.best_san = plies[i].second;
        p.phase = "Opening";
        p.assessment = "Best";
        m.plies.push_back(p);
    }
    m.n_plies = static_cast<int>(plies.size());
    m.analyzed_at = "2026-01-05T10:20:30+00:00";
    m.source = "engine";
    return m;
}

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnalysisDatabase::create_database(path);
        tal = add_row(TAL_GAME);
        // No value is bound for this row, so SQLite stores NULL in pgn_text; the third row's 2.
        // Ke3 cannot be played after 1. e4 e5.
        no_pgn = add_row(std::nullopt);
        bad_pgn = add_row("1. e4 e5 2. Ke3 *");
    }

    GameId add_row(const std::optional<std::string>& pgn) {
        // The rows are written directly, not through AnalysisDatabase, so they look like imported
        // games: is_analyzed is 0 and there are no measurements.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement st(db, "INSERT INTO games (white, black, date, eco, result, pgn_text, n_plies, is_analyzed) "
                                 "VALUES ('Tal', 'Botvinnik', '1960-03-15', '', '1-0', ?, 4, 0)");
        if (pgn) st.bind(1, *pgn);
        st.exec();
        return db.getLastInsertRowid();
    }
    GameId add_analysed(const Measurement& m, const std::optional<std::string>& fen = std::nullopt) {
        return AnalysisDatabase(path).insert_measurement(m, fen);
    }
    std::string stored(GameId id) { return AnalysisDatabase(path).get_pgn(id).value_or(""); }
    chess::Game stored_game(GameId id) { return *chess::pgn::read_game(stored(id)); }
    // Every game's id and PGN text, as stored.
    std::vector<std::pair<GameId, std::string>> all_texts() {
        SQLite::Database db(path.toStdString());
        // NULL is turned into a marker so that a missing PGN and an empty one compare as
        // different.
        SQLite::Statement st(db, "SELECT id, coalesce(pgn_text, '<null>') FROM games ORDER BY id");
        std::vector<std::pair<GameId, std::string>> rows;
        while (st.executeStep()) rows.emplace_back(st.getColumn(0).getInt64(), st.getColumn(1).getString());
        return rows;
    }
    void play(const char* san) {
        // Emits the board's move signal as if the user had dropped a piece, skipping any mouse
        // handling.
        emit pane.board_widget->move_made(move_of(pane.board(), san));
    }

    IsolatedDirs dirs{MAROVANT_SOURCE_DIR};
    QTemporaryDir dir;
    QString path = dir.filePath("games.db");
    GameId tal = 0, no_pgn = 0, bad_pgn = 0;
    ScriptedPrompts prompts;
    // Declared after prompts, so the prompts object exists when the pane receives its address and
    // is destroyed only after the pane.
    DatabasePreviewPane pane{nullptr, &prompts};
};

}  // namespace

TEST_F(PreviewTest, StartsEmptyAndShowsAGameAtTheEndOfItsMainLine) {
    EXPECT_EQ(pane.header_label->text(), "Select a game to preview");
    EXPECT_EQ(pane.board(), chess::Board());
    EXPECT_FALSE(pane.insert_best_button->isEnabled());
    EXPECT_FALSE(pane.bound_game());
    for (QPushButton* b : {pane.start_button, pane.back_button, pane.forward_button, pane.end_button}) {
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
        EXPECT_GE(b->minimumWidth(), 56);
    }
    EXPECT_EQ(pane.splitter()->orientation(), Qt::Vertical);

    pane.show_game(path, tal);
    // The row's empty eco column is shown as an em dash.
    EXPECT_EQ(pane.header_label->text(), QString::fromUtf8("Tal \u2013 Botvinnik  (1960-03-15, \u2014, 1-0)"));
    // A game opens at the end of its main line, not at the start position.
    EXPECT_EQ(pane.board(), after({"e4", "e5", "Nf3", "Nc6"}));
    EXPECT_EQ(pane.bound_game(), tal);
    EXPECT_FALSE(pane.insert_best_button->isEnabled()) << "an imported game has no analysis";
    EXPECT_TRUE(pane.move_list->tree_mode());
    EXPECT_EQ(pane.move_list->eco_code, "C60");
    EXPECT_EQ(pane.move_list->current_node(), pane.cursor().current_node());
}

TEST_F(PreviewTest, StepButtonsAndTreeClicksMoveThroughMovesAndVariations) {
    pane.show_game(path, tal);
    pane.start_button->click();
    EXPECT_EQ(pane.board(), chess::Board());
    pane.forward_button->click();
    EXPECT_EQ(pane.board(), after({"e4"}));
    pane.end_button->click();
    EXPECT_EQ(pane.board(), after({"e4", "e5", "Nf3", "Nc6"}));
    pane.back_button->click();
    EXPECT_EQ(pane.board(), after({"e4", "e5", "Nf3"}));

    chess::GameNode* sicilian = pane.cursor().game().next()->variations()[1].get();
    emit pane.move_list->node_clicked(sicilian);
    EXPECT_EQ(pane.board(), after({"e4", "c5"}));
    EXPECT_EQ(pane.move_list->current_node(), sicilian);
    pane.forward_button->click();
    EXPECT_EQ(pane.board(), after({"e4", "c5", "Nf3"}));
    pane.end_button->click();
    EXPECT_EQ(pane.board(), after({"e4", "c5", "Nf3", "d6"}));
    EXPECT_EQ(pane.board_widget->player_color, chess::Color::White);
}

TEST_F(PreviewTest, ShowingGamesNeverChangesAStoredByte) {
    const GameId best = add_analysed(analysed({{"e4", "d4"}, {"e5", "e5"}}));
    const auto before = all_texts();
    // The list includes an id that does not exist, a repeated id, and a game shown again after a
    // release; the stored text of every row, NULLs included, must stay the same.
    for (GameId id : {tal, no_pgn, bad_pgn, best, tal, GameId{999}, best}) pane.show_game(path, id);
    pane.release();
    pane.show_game(path, tal);
    EXPECT_EQ(all_texts(), before);
}

TEST_F(PreviewTest, AGameWithoutPgnUnbindsAndShowsTheStartPosition) {
    pane.show_game(path, add_analysed(analysed({{"e4", "e4"}})));
    ASSERT_TRUE(pane.insert_best_button->isEnabled());
    const std::string tal_before = stored(tal);
    pane.show_game(path, tal);
    // Showing a row without a PGN drops the binding to the previous game, so the move played below
    // is not written to the Tal game.
    pane.show_game(path, no_pgn);
    EXPECT_EQ(pane.header_label->text(), QString::fromUtf8("Game #%1 \u2014 no PGN stored").arg(no_pgn));
    EXPECT_EQ(pane.board(), chess::Board());
    EXPECT_FALSE(pane.insert_best_button->isEnabled());
    EXPECT_FALSE(pane.bound_game());
    play("d4");
    EXPECT_EQ(pane.board(), after({"d4"})) << "moves still work on the shown tree";
    EXPECT_EQ(stored(tal), tal_before);
}

TEST_F(PreviewTest, ABadPgnKeepsThePreviousGameAndItsBinding) {
    const GameId best = add_analysed(analysed({{"e4", "e4"}, {"e5", "c5"}}));
    pane.show_game(path, best);
    // The bad PGN is rejected before anything is replaced: the board and the binding stay with the
    // analysed game, so the next move is written to that game.
    pane.show_game(path, bad_pgn);
    EXPECT_EQ(pane.header_label->text(), QString::fromUtf8("Game #%1 \u2014 bad PGN").arg(bad_pgn));
    EXPECT_EQ(pane.board(), after({"e4", "e5"}));
    EXPECT_EQ(pane.bound_game(), best);
    EXPECT_TRUE(pane.insert_best_button->isEnabled());
    const std::string bad_before = stored(bad_pgn);
    play("Nf3");
    EXPECT_EQ(stored_game(best).mainline_moves(), after({"e4", "e5", "Nf3"}).move_stack());
    EXPECT_EQ(stored(bad_pgn), bad_before);
}

TEST_F(PreviewTest, ANewMoveIsWrittenBackAndAKnownOneOnlyMovesTheCursor) {
    pane.show_game(path, tal);
    play("Bb5");
    chess::Game written = stored_game(tal);
    EXPECT_EQ(written.mainline_moves(), after({"e4", "e5", "Nf3", "Nc6", "Bb5"}).move_stack())
        << "a move where the game had none continues the main line";
    EXPECT_EQ(written.headers.value("White"), "Tal");
    EXPECT_EQ(written.next()->variations().size(), 2u) << "the side line stays";
    EXPECT_EQ(pane.move_list->current_node(), pane.cursor().current_node());

    const std::string before = stored(tal);
    pane.start_button->click();
    // 1. e4 is already in the tree, so playing it only moves the cursor and nothing is written.
    play("e4");
    EXPECT_EQ(pane.board(), after({"e4"}));
    EXPECT_EQ(stored(tal), before);

    // The new move becomes a third continuation of the 1. e4 node, after the main line e5 and the
    // c5 side line, and the main line keeps its five moves.
    play("d5");  // a new side line after 1. e4
    written = stored_game(tal);
    ASSERT_EQ(written.next()->variations().size(), 3u);
    EXPECT_EQ(written.next()->variations()[2]->move(), move_of(after({"e4"}), "d5"));
    EXPECT_EQ(written.mainline_moves().size(), 5u);
}

TEST_F(PreviewTest, WithBlackToMoveTheUserDragsBlack) {
    const GameId one_move = add_row("1. e4 *");
    pane.resize(600, 800);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    pane.show_game(path, one_move);
    // After 1. e4 Black is to move, so the board lets the user drag Black's pieces; after the
    // user's reply, control goes back to White.
    EXPECT_EQ(pane.board_widget->player_color, chess::Color::Black);
    BoardWidget* board = pane.board_widget;
    auto centre = [&](const char* name) { return board->square_rect(*chess::parse_square(name)).center(); };
    // Moving through c6 before reaching c5 gives the widget two move events, so the press, moves
    // and release count as a drag rather than a click.
    QTest::mousePress(board, Qt::LeftButton, Qt::NoModifier, centre("c7"));
    QTest::mouseMove(board, centre("c6"));
    QTest::mouseMove(board, centre("c5"));
    QTest::mouseRelease(board, Qt::LeftButton, Qt::NoModifier, centre("c5"));
    EXPECT_EQ(pane.board(), after({"e4", "c5"}));
    EXPECT_EQ(pane.board_widget->player_color, chess::Color::White);
    EXPECT_EQ(stored_game(one_move).mainline_moves(), after({"e4", "c5"}).move_stack());
}

TEST_F(PreviewTest, InsertEngineBest) {
    // The engine agreed with 1. e4, preferred 1... c5 and names an illegal move at ply 3.
    const GameId agreed = add_analysed(analysed({{"e4", "e4"}, {"e5", "c5"}, {"Nf3", "Bb4"}}));
    pane.show_game(path, agreed);
    const std::string before = stored(agreed);
    pane.start_button->click();
    pane.insert_best_button->click();
    // At the start, the engine's best move, e4, is the move that was played, so the cursor steps
    // onto the main line and nothing is written.
    EXPECT_EQ(pane.cursor().current_node(), pane.cursor().game().next());
    EXPECT_EQ(stored(agreed), before) << "the played move: the cursor only moves along the main line";

    // At 1. e4 the engine preferred c5 over the played e5, so c5 is added as a second continuation
    // and the cursor moves onto it; the main line keeps its three plies.
    pane.insert_best_button->click();
    EXPECT_EQ(pane.board(), after({"e4", "c5"}));
    chess::Game written = stored_game(agreed);
    ASSERT_EQ(written.next()->variations().size(), 2u);
    EXPECT_EQ(written.next()->variations()[1]->move(), move_of(after({"e4"}), "c5"));
    EXPECT_EQ(written.mainline_moves().size(), 3u);

    pane.back_button->click();
    // Back from c5 returns to 1. e4, and forward then follows the main line to 1... e5.
    pane.forward_button->click();  // 1... e5
    pane.insert_best_button->click();
    ASSERT_FALSE(prompts.shown.isEmpty());
    // The engine's Bb4 for ply 3 cannot be played after 1. e4 e5, and the warning repeats the
    // parser's own reason.
    EXPECT_EQ(prompts.last_box(), "Insert engine best|Could not parse engine move 'Bb4': " +
                                      QString::fromStdString([] {
                                          std::string why;
                                          after({"e4", "e5"}).parse_san("Bb4", &why);
                                          return why;
                                      }()));
    EXPECT_EQ(prompts.shown.last().kind, "warning");

    pane.end_button->click();
    pane.insert_best_button->click();
    // After the last analysed ply (3. Nf3) there is no fourth entry, so an information box is
    // shown instead of a warning.
    EXPECT_EQ(prompts.last_box(), "Insert engine best|No analysed move for this position.");
    EXPECT_EQ(prompts.shown.last().kind, "information");
}

TEST_F(PreviewTest, InsertEngineBestInAGameSetUpFromAPosition) {
    // Move 20: the move number would point far past the two analysed plies.
    const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 20";
    // The set-up position has move number 20. Plies must be counted from this position, not from
    // the move number, for the first ply's best move (Bc4) to be found.
    const GameId set_up = add_analysed(analysed({{"Bb5", "Bc4"}, {"a6", "a6"}}), fen);
    pane.show_game(path, set_up);
    pane.start_button->click();
    ASSERT_EQ(pane.board().fen(), fen);
    pane.insert_best_button->click();
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.last_box().toStdString();
    const chess::Board start = *chess::Board::from_fen(fen);
    EXPECT_EQ(pane.board(), after({"Bc4"}, start));
    chess::Game written = stored_game(set_up);
    EXPECT_EQ(written.start_board().fen(), fen);
    // At the set-up position the insertion goes at the root of the game: Bc4 becomes the second
    // continuation after the played Bb5, and the start FEN is kept.
    ASSERT_EQ(written.variations().size(), 2u);
    EXPECT_EQ(written.variations()[1]->move(), move_of(start, "Bc4"));
}

TEST_F(PreviewTest, ANotationMenuCommentIsStored) {
    pane.show_game(path, tal);
    // From the end of the main line (Nc6), one step back lands on 2. Nf3.
    pane.back_button->click();  // on 2. Nf3
    // Stands in for the annotation dialog: it returns the comment "Develops" with NAG 1 without
    // showing anything.
    pane.move_list->edit_annotation = [](const QString&, const QString&, const NagSet&) {
        return std::optional<MoveListWidget::Annotation>({"Develops", {1}});
    };
    std::unique_ptr<QMenu> menu(pane.move_list->build_annotation_menu());
    ASSERT_TRUE(menu);
    QAction* add = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().startsWith("Add comment")) add = a;
    ASSERT_TRUE(add);
    add->trigger();
    const chess::Game written = stored_game(tal);
    // The root's third successor is the node of 2. Nf3, the ply that had the cursor when the menu
    // action was triggered.
    const chess::GameNode* nf3 = written.next()->next()->next();
    EXPECT_EQ(nf3->comment, "Develops");
    EXPECT_EQ(nf3->nags, std::set<int>{1});
}

TEST_F(PreviewTest, AnEditWhoseDatabaseFileIsGoneMakesNoFileAndSaysSo) {
    pane.show_game(path, tal);
    // The WAL and shared-memory side files are removed as well, so nothing of the database is left
    // on disk.
    for (const QString& file : {path, path + "-wal", path + "-shm"}) QFile::remove(file);
    play("Bb5");
    EXPECT_EQ(pane.header_text(), "The database file " + path + " no longer exists.");
    EXPECT_EQ(pane.board(), after({"e4", "e5", "Nf3", "Nc6", "Bb5"}));
    // The move stays on the board, but no new database file is created at the old path.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(PreviewTest, AfterAReleaseNothingIsWritten) {
    pane.show_game(path, tal);
    const std::string before = stored(tal);
    const QString header = pane.header_label->text();
    // A release drops the binding but keeps the header and the tree on screen; moves still play,
    // and none of them is written.
    pane.release();
    EXPECT_FALSE(pane.bound_game());
    EXPECT_EQ(pane.header_label->text(), header);
    play("Bb5");
    EXPECT_EQ(pane.board(), after({"e4", "e5", "Nf3", "Nc6", "Bb5"}));
    EXPECT_EQ(stored(tal), before);
}
