// Playing from the main window: new games through the dialog, moves by board
// clicks against a scripted engine and the real one, clocks, engine output,
// resigning and continuing, PGN files and the analysis display.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QRadioButton>
#include <QTableWidget>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <functional>
#include <QTableView>
#include <gtest/gtest.h>
#include <memory>

#include "chess_gui/board_widget.h"
#include "chess_gui/clock_widget.h"
#include "chess_gui/dialogs/new_game_dialog.h"
#include "chess_gui/dialogs/pgn_game_picker.h"
#include "chess_gui/pgn_index_model.h"
#include "chess_gui/game_controller.h"
#include "chess_gui/main_window.h"
#include "chess_gui/move_list_widget.h"
#include "chesslib/pgn.h"
#include "common/file_size_limit.h"
#include "book_file.h"
#include "fake_engine_dir.h"
#include "isolated_dirs.h"
#include "real_engine.h"
#include "scripted_prompts.h"

namespace {

// Scholar's mate against a scripted engine that reports one analysis line per move.
const char* const SCHOLARS_MATE_ENGINE =
    "name Scripted\n"
    "info depth 1 seldepth 2 score cp 35 nodes 1520000 nps 980000 time 1600 pv e7e5 g1f3\n"
    "line e2e4 e7e5 f1c4 b8c6 d1h5 g8f6 h5f7\n";

// Fixture that gives each test a shown MainWindow whose message boxes and file choosers go to
// ScriptedPrompts and whose dialogs go through run_dialog instead of running modally. fill_dialog
// and reject_dialog keep their values across calls until a test changes them, and dialogs_run
// counts every dialog the window tried to run. Tests check that count to prove that no dialog
// opened.
class WindowFixture : public ::testing::Test {
protected:
    // An empty engine string builds the window with no engine. Tests that need one call
    // set_engine_path on the controller afterwards.
    void SetUp() override { open_window(QString()); }

    // Builds a fresh window and routes its prompts and dialogs into the fixture. Any earlier
    // window is destroyed before the new one is made, so two windows never exist at once.
    void open_window(const QString& engine) {
        window.reset();
        window = std::make_unique<MainWindow>(engine);
        window->set_prompts(&prompts);
        // The hook captures this, so it reads fill_dialog and reject_dialog as they are when each
        // dialog runs, not as they were when the window was built.
        window->run_dialog = [this](QDialog& dialog) {
            ++dialogs_run;
            if (fill_dialog) fill_dialog(dialog);
            // Traced: if reject_dialog is false, the condition always holds and the dialog ends
            // accepted. If it is true, reject() runs last, so the dialog ends rejected whatever
            // fill_dialog did.
            if (dialog.result() != QDialog::Rejected || !reject_dialog) dialog.accept();
            if (reject_dialog) dialog.reject();
            // The window gets the dialog's result as its outcome, so code in the window sees
            // Accepted or Rejected just as it would after a modal run.
            return dialog.result();
        };
        // A fixed size gives square_rect stable click points. show() is needed because
        // QWidget::isVisible is true only for a shown widget, and tests check the game counter
        // button with it.
        window->resize(1100, 760);
        window->show();
    }

    // Dereferences window->controller, so it is valid only while a window exists.
    GameController& controller() { return *window->controller; }

    // Clicks the centre of a square in board-widget coordinates. A bad square name fails the
    // ASSERT, which returns from this helper only, not from the test.
    void click(const char* square) {
        const auto sq = chess::parse_square(square);
        ASSERT_TRUE(sq);
        QTest::mouseClick(window->board_widget, Qt::LeftButton, Qt::NoModifier,
                          window->board_widget->square_rect(*sq).center());
    }
    // Plays a move by clicking its two squares once the board takes moves.
    void play(const char* from, const char* to) {
        // Waits up to 10 s until the board takes input and the engine is not thinking, so the
        // clicks land on the user's turn.
        ASSERT_TRUE(wait_until([&] { return window->board_widget->interactive && !controller().engine_thinking(); }, 10000))
            << "board never took moves for " << from << to;
        // The count is taken before the clicks and checked at once after them. A reply made within
        // the same click, such as a book move, would raise it by two, so the takeback test clicks
        // directly instead of calling play.
        const int before = controller().move_history().size();
        click(from);
        click(to);
        ASSERT_EQ(controller().move_history().size(), before + 1) << from << to;
    }
    // Uses >= so a reply that arrived early still passes. It returns false on timeout rather than
    // asserting, and callers wrap it in ASSERT_TRUE.
    bool wait_for_plies(int plies, int timeout_ms = 10000) {
        return wait_until([&] { return controller().move_history().size() >= plies; }, timeout_ms);
    }
    // Any one of three signs counts as a started game: the start message, the engine thinking on
    // its own first move, or a running clock.
    bool wait_for_game_start() {
        return wait_until([&] { return window->move_label->text() == "Game started!" || controller().engine_thinking() ||
                                       controller().clock_running(); },
                          10000);
    }
    // The flat notation panel's moves, and the controller's record.
    QStringList notation() const { return window->move_list->moves; }
    // Builds the controller's SAN list so tests can compare it with the notation panel's list and
    // catch any difference between the two.
    QStringList record() {
        QStringList sans;
        for (const MoveRecord& r : controller().move_history()) sans << r.san;
        return sans;
    }
    // Fixture files come from the MAROVANT_FIXTURES directory. Scratch files go under dirs.root(),
    // so files the tests write stay in that directory.
    QString fixture(const char* name) const { return QDir(MAROVANT_FIXTURES).filePath(name); }
    QString scratch(const char* name) const { return QDir(dirs.root()).filePath(name); }

    IsolatedDirs dirs;
    ScriptedPrompts prompts;
    // An empty fill_dialog leaves the dialog as it was built. The dialog is then accepted unless
    // reject_dialog is set.
    std::function<void(QDialog&)> fill_dialog;
    bool reject_dialog = false;
    int dialogs_run = 0;
    // Declared last, so C++ destroys the window before prompts and dirs. The window holds a
    // pointer to prompts, so the prompts must outlive it.
    std::unique_ptr<MainWindow> window;
};

// qobject_cast returns null for any dialog that is not a NewGameDialog. The function returns void
// because gtest's ASSERT macros can only return from such a function.
void choose_colour(QDialog& dialog, chess::Color colour) {
    auto* d = qobject_cast<NewGameDialog*>(&dialog);
    ASSERT_NE(d, nullptr);
    (colour == chess::Color::White ? d->white_button : d->black_button)->setChecked(true);
}

}  // namespace

// The user plays White and clicks the scripted line's moves. The engine answers with the line's
// Black moves, so the game ends in mate on the seventh ply.
TEST_F(WindowFixture, ScholarsMateThroughBoardClicksAgainstAScriptedEngine) {
    FakeEngineDir engine(SCHOLARS_MATE_ENGINE);
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    controller().set_engine_path(engine.path());
    fill_dialog = [](QDialog& d) { choose_colour(d, chess::Color::White); };  // Bullet 1+0 as the dialog opens
    window->on_new_game();
    ASSERT_TRUE(wait_for_game_start());
    EXPECT_FALSE(window->board_widget->flipped);
    // Before the engine sends any output, the panel reads "ready" and the evaluation shows dashes.
    EXPECT_EQ(window->engine_info_box->toPlainText(), "ready");
    EXPECT_EQ(window->eval_label->text(), "EVAL: --");

    // After 1.e4 the clocks switch at once, before the engine has replied.
    play("e2", "e4");
    EXPECT_EQ(window->move_label->text(), "MOVE: 1.e4");
    EXPECT_TRUE(window->black_clock->active);
    EXPECT_FALSE(window->white_clock->active);
    ASSERT_TRUE(wait_for_plies(2));
    EXPECT_EQ(window->move_label->text(), "MOVE: 1...e5");
    EXPECT_TRUE(window->white_clock->active);
    // Worked from the script's info line: score cp 35 shows as +0.35, 1520000 nodes as 1520k, nps
    // 980000 as 980k, time 1600 ms as 1.6s, and depth 1 with seldepth 2 as "d 1/2".
    EXPECT_EQ(window->eval_label->text(), "EVAL: +0.35");
    EXPECT_EQ(window->nodes_label->text(), "NODES: 1520k");
    EXPECT_EQ(window->nps_label->text(), "NPS: 980k");
    EXPECT_EQ(window->engine_info_box->toPlainText(), "d 1/2 +0.35 1520kn 980knps 1.6s  e7e5 g1f3");

    play("f1", "c4");
    ASSERT_TRUE(wait_for_plies(4));
    play("d1", "h5");
    ASSERT_TRUE(wait_for_plies(6));
    // Qxf7# ends the game, so no reply is awaited. The checkmate box, the locked board and the
    // stopped clocks all follow from this one click.
    play("h5", "f7");
    EXPECT_EQ(notation(), (QStringList{"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6", "Qxf7#"}));
    EXPECT_EQ(window->move_label->text(), "MOVE: 4.Qxf7#");
    EXPECT_EQ(prompts.last_box(), "Game Over|Checkmate! White wins!");
    EXPECT_FALSE(window->board_widget->interactive);
    EXPECT_FALSE(window->white_clock->active || window->black_clock->active);
    // The clock widgets must show the controller's final times, not values left over from their
    // last tick.
    EXPECT_EQ(window->white_clock->time_ms, controller().white_time_ms());
    EXPECT_GT(window->white_clock->time_ms, 0);
    EXPECT_EQ(window->black_clock->time_ms, controller().black_time_ms());
    // The 1+0 game starts with 60000 ms. Black's clock was charged for each engine reply, so it
    // finishes below that.
    EXPECT_LT(window->black_clock->time_ms, 60000);  // the engine's holds came off its clock

    // A mated game stays over.
    window->on_continue_game();
    EXPECT_EQ(prompts.last_box(), "Continue|The game is over and cannot be continued.");
    EXPECT_FALSE(controller().game_active());
}

// Needs the real engine. answering_marovant returns an empty string when the built engine does not
// answer, and the test then skips.
TEST_F(WindowFixture, RealEngineGameFromASetPositionEndsInMate) {
    const QString engine = answering_marovant();
    if (engine.isEmpty()) GTEST_SKIP() << "the built engine does not answer";
    controller().set_engine_path(engine);
    // White mates in two whatever Black does: Black's king has one move.
    ASSERT_TRUE(controller().set_analysis_position("k7/2K5/8/8/8/8/8/1R6 w - - 0 1"));
    fill_dialog = [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Play from here");
        choose_colour(d, chess::Color::White);
    };
    window->on_play_from_here();
    ASSERT_TRUE(wait_for_game_start());
    play("b1", "b2");
    // Gets a longer timeout than the scripted tests because the real engine has to search.
    ASSERT_TRUE(wait_for_plies(2, 20000));
    EXPECT_EQ(window->move_label->text(), "MOVE: 1...Ka7");
    EXPECT_NE(window->engine_info_box->toPlainText(), "ready");  // the engine's lines are shown
    play("b2", "a2");
    EXPECT_EQ(notation(), (QStringList{"Rb2", "Ka7", "Ra2#"}));
    EXPECT_EQ(prompts.last_box(), "Game Over|Checkmate! White wins!");

    // Saved with its start position, and read back the same.
    prompts.file_answers = QStringList{scratch("mate.pgn")};
    window->on_save_pgn();
    EXPECT_EQ(window->move_label->text(), "Saved: mate.pgn");
    QFile saved(scratch("mate.pgn"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    // The game did not start from the initial position, so the saved file must carry a FEN tag and
    // the moves must read back on top of it.
    EXPECT_TRUE(text.contains("[FEN \"k7/2K5/8/8/8/8/8/1R6 w - - 0 1\"]")) << text.toStdString();
    EXPECT_TRUE(text.contains("1. Rb2 Ka7 2. Ra2#")) << text.toStdString();
    prompts.file_answers = QStringList{scratch("mate.pgn")};
    window->on_open_pgn();
    // The one dialog counted is the Play from here dialog. A file with a single game opens no
    // picker, so the count stays at 1.
    EXPECT_EQ(dialogs_run, 1);  // one game: no picker
    EXPECT_FALSE(window->game_counter_button->isVisible());
    EXPECT_TRUE(controller().has_game_tree());
    // After reloading, the board shows the game's end. Worked: three plies with no capture or pawn
    // move give a halfmove clock of 3, and the move number is 2 after Black's first move, with
    // Black to move.
    EXPECT_EQ(controller().board().fen(), "8/k1K5/8/8/8/8/R7/8 b - - 3 2");
}

TEST_F(WindowFixture, ResigningAsBlackAndContinuingAfterTheFlag) {
    FakeEngineDir engine("name Scripted\nline e2e4 e7e5 g1f3 b8c6 f1c4\n");
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    controller().set_engine_path(engine.path());

    // With no game running, resigning shows nothing at all, not even a confirmation.
    window->on_resign();  // no game: nothing asked
    EXPECT_TRUE(prompts.shown.isEmpty());

    fill_dialog = [](QDialog& d) { choose_colour(d, chess::Color::Black); };
    window->on_new_game();
    // Playing Black flips the board. The engine moves first as White, so the test waits for one
    // ply before resigning.
    EXPECT_TRUE(window->board_widget->flipped);
    ASSERT_TRUE(wait_for_plies(1));
    window->on_resign();
    // The entry just before the result box is titled Resign, so a confirmation came first.
    EXPECT_EQ(prompts.shown.at(prompts.shown.size() - 2).title, "Resign");
    EXPECT_EQ(prompts.last_box(), "Game Over|White wins by resignation!");
    window->on_continue_game();
    EXPECT_EQ(prompts.last_box(), "Continue|The game is over and cannot be continued.");

    fill_dialog = [](QDialog& d) { choose_colour(d, chess::Color::White); };
    window->on_new_game();
    EXPECT_FALSE(window->board_widget->flipped);
    ASSERT_TRUE(wait_for_game_start());
    // Continuing a game that is still running only reports that it is in progress.
    window->on_continue_game();
    EXPECT_EQ(prompts.last_box(), "Continue|Game is still in progress.");
    play("e2", "e4");
    ASSERT_TRUE(wait_for_plies(2));
    ASSERT_TRUE(wait_until([&] { return window->board_widget->interactive; }));
    // Advances White's clock so that only 150 ms remain. The still-running clock then lets White's
    // flag fall, which ends the game.
    controller().test_tick_clock(controller().white_time_ms() - 150);  // the user's flag is about to fall
    ASSERT_TRUE(wait_until([&] { return !controller().game_active(); }));
    EXPECT_EQ(prompts.last_box(), "Game Over|Black wins on time!");
    const qint64 black_left = controller().black_time_ms();
    window->on_continue_game();
    EXPECT_TRUE(controller().game_active());
    // 300000 ms is the 5 minutes named in the label. White gets exactly that and its overdraft is
    // dropped, while Black's remaining time gets the 5 minutes added. For example, 42000 ms left
    // becomes 342000 ms.
    EXPECT_EQ(controller().white_time_ms(), 300000);  // the overdraft is not charged
    EXPECT_EQ(controller().black_time_ms(), black_left + 300000);
    EXPECT_EQ(window->move_label->text(), "Game continued (+5 min)");
    EXPECT_TRUE(window->white_clock->active);
    // Play resumes from the same position, and the engine answers with the script's next move,
    // Nc6.
    play("g1", "f3");  // and the game goes on
    ASSERT_TRUE(wait_for_plies(4));
    EXPECT_EQ(notation().last(), "Nc6");
}

TEST_F(WindowFixture, NothingOfThePreviousGameShowsInTheNextOne) {
    FakeEngineDir engine(SCHOLARS_MATE_ENGINE);
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    // Index 2 is zero-based, so it loads the file's third game, which the header shows as "Game 3
    // of 3".
    ASSERT_TRUE(controller().load_pgn(fixture("three_games.pgn"), 2));
    window->after_game_loaded();
    ASSERT_TRUE(window->move_list->game_header.contains("Game 3 of 3"));
    ASSERT_TRUE(window->board_widget->last_move);
    // Ply 0 is the starting position, so no move is left to highlight.
    window->navigate_to_ply(0);  // the start shows no last move
    EXPECT_FALSE(window->board_widget->last_move);

    controller().set_engine_path(engine.path());
    // No fill_dialog is set, so the new-game dialog is accepted with the settings it opened with.
    window->on_new_game();
    ASSERT_TRUE(wait_for_game_start());
    EXPECT_TRUE(window->move_list->game_header.isEmpty());
    EXPECT_FALSE(window->board_widget->last_move);
    play("e2", "e4");
    // The first evaluation shows that engine output has reached the window. The later reset is
    // therefore checked against real values.
    ASSERT_TRUE(wait_until([&] { return window->eval_label->text() != "EVAL: --"; }));

    // A loaded game drops the engine output and the clock times of the game before it.
    ASSERT_TRUE(window->white_clock->time_ms > 0 || window->black_clock->time_ms > 0);
    ASSERT_TRUE(controller().load_pgn(fixture("three_games.pgn"), 0));
    window->after_game_loaded();
    EXPECT_EQ(window->eval_label->text(), "EVAL: --");
    EXPECT_EQ(window->engine_info_box->toPlainText(), "ready");
    EXPECT_EQ(window->white_clock->time_ms, 0);
    EXPECT_EQ(window->black_clock->time_ms, 0);
    EXPECT_FALSE(window->white_clock->active || window->black_clock->active);
    // Loading drops the game state but keeps the file's three-game navigation.
    EXPECT_TRUE(window->game_counter_button->isVisible());  // the file's navigation stays
}

TEST_F(WindowFixture, ATakebackDropsTheEngineLinesABookReplyWouldLeaveStanding) {
    FakeEngineDir engine(SCHOLARS_MATE_ENGINE);
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    // The book knows 1.d4 d5 only: 1.e4 is searched, 1.d4 answered from the book.
    chess::Board after_d4;
    // Builds the position after 1.d4 so the book holds one entry for it: d7d5 with weight 1. After
    // 1.e4 the book has no entry and the engine searches.
    after_d4.push(*after_d4.parse_uci("d2d4"));
    const QString book = scratch("d4.bin");
    write_book(book, after_d4, {{*after_d4.parse_uci("d7d5"), 1}});
    controller().set_engine_path(engine.path());
    NewGameSettings settings;
    settings.player_color = chess::Color::White;
    settings.time_base_ms = 0;
    settings.movetime_ms = 50;
    settings.book_path = book;
    // Calls new_game on the controller with explicit settings, so no dialog runs.
    controller().new_game(settings);
    ASSERT_TRUE(wait_for_game_start());
    play("e2", "e4");
    ASSERT_TRUE(wait_for_plies(2));
    ASSERT_NE(window->engine_info_box->toPlainText(), "ready");
    ASSERT_NE(window->eval_label->text(), "EVAL: --");

    // The takeback removes both the user's move and the engine's reply, so the record is empty and
    // it is the user's turn again.
    window->on_takeback();
    ASSERT_TRUE(record().isEmpty());
    ASSERT_TRUE(window->board_widget->interactive);
    click("d2");
    // The book reply comes inside the same click handling, which is why plain clicks are used here
    // instead of play.
    click("d4");  // answered from the book at once
    ASSERT_TRUE(wait_for_plies(2));
    EXPECT_EQ(record(), (QStringList{"d4", "d5"}));
    // The reply came without a search: nothing of the search after 1.e4 shows.
    EXPECT_EQ(window->engine_info_box->toPlainText(), "ready");
    EXPECT_EQ(window->eval_label->text(), "EVAL: --");
    EXPECT_EQ(window->nodes_label->text(), "NODES: --");
}

TEST_F(WindowFixture, AnEngineThatDiesMidGameIsToldInThePanelTheStatusBarAndOneBox) {
    FakeEngineDir engine("name Scripted\nline e2e4 e7e5 g1f3\nexit_at 1 9\n");
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    controller().set_engine_path(engine.path());
    window->on_new_game();
    ASSERT_TRUE(wait_for_game_start());
    play("e2", "e4");
    // The same message must appear in the status label, the engine panel and exactly one warning
    // box. Its exit code 9 is the one set by the script.
    const QString text = "Engine stopped unexpectedly (exit code 9)";
    ASSERT_TRUE(wait_until([&] { return window->move_label->text() == text; }));
    EXPECT_EQ(window->engine_info_box->toPlainText(), text);
    int boxes = 0;
    // Counts the warning boxes, so a second report of the same exit would fail the test.
    for (const auto& shown : prompts.shown) boxes += shown.kind == "warning";
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(prompts.last_box(), "Engine|" + text);
    EXPECT_FALSE(window->board_widget->interactive);
    EXPECT_FALSE(window->white_clock->active);
    // Only the user's move is recorded, because the engine died before it replied.
    EXPECT_EQ(record(), QStringList{"e4"});
}

TEST_F(WindowFixture, MultiGameFileWithThePickerAndSavingOverTheOpenFile) {
    const QString copy = scratch("three.pgn");
    ASSERT_TRUE(QFile::copy(fixture("three_games.pgn"), copy));
    // The picker opens on the first game. The test selects row 2 of the filtered model, the third
    // game, and opens it.
    fill_dialog = [](QDialog& d) {
        auto* picker = qobject_cast<PgnGamePicker*>(&d);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->selected_index, 0);
        picker->table->setCurrentIndex(picker->filtered->index(2, 0));
        picker->open_current();
    };
    prompts.file_answers = QStringList{copy};
    window->on_open_pgn();
    // The first prompt is the file chooser, and the picker counts as the single dialog run.
    EXPECT_EQ(prompts.shown.first().title, "Open PGN File");
    EXPECT_EQ(dialogs_run, 1);
    EXPECT_EQ(controller().pgn_game_index(), 2);
    // On the last of three games, only Previous, the picker action and the counter are available;
    // Next is disabled.
    EXPECT_TRUE(window->prev_game_action->isEnabled());
    EXPECT_FALSE(window->next_game_action->isEnabled());
    EXPECT_TRUE(window->pick_game_action->isEnabled());
    EXPECT_TRUE(window->game_counter_button->isVisible());
    EXPECT_EQ(window->game_counter_button->text(), "Game 3 / 3");

    window->on_prev_game();
    EXPECT_EQ(window->game_counter_button->text(), "Game 2 / 3");
    EXPECT_TRUE(window->next_game_action->isEnabled());
    // The second game's moves are d4, d5, c4, and the panel's text shows them too.
    EXPECT_EQ(record(), (QStringList{"d4", "d5", "c4"}));
    EXPECT_TRUE(window->move_list->toPlainText().contains("c4"));

    // Saving the shown game over the whole file it came from: the file holds it alone, and
    // the navigation follows what the file holds now.
    prompts.file_answers = QStringList{copy};
    prompts.button_answers = QStringList{"Replace whole file"};
    window->on_save_pgn();
    EXPECT_EQ(window->move_label->text(), "Saved: three.pgn");
    // After Replace whole file the file holds one game, so the counter is hidden, as it is for any
    // one-game file.
    EXPECT_EQ(controller().pgn_game_count(), 1);
    EXPECT_FALSE(window->game_counter_button->isVisible());
    prompts.file_answers = QStringList{copy};
    window->on_open_pgn();
    // Reopening the file runs no picker, so the count stays at 1 from the first open.
    EXPECT_EQ(dialogs_run, 1);
    EXPECT_EQ(record(), (QStringList{"d4", "d5", "c4"}));
}

TEST_F(WindowFixture, TheOpenFilesGamesAreRefusedWhileAGameIsPlayed) {
    FakeEngineDir engine(SCHOLARS_MATE_ENGINE);
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    const QString file = scratch("three.pgn");
    ASSERT_TRUE(QFile::copy(fixture("three_games.pgn"), file));
    // Index 1 is the middle game, so Previous and Next both have a target. Any refusal below
    // therefore comes from the running game, not from the file's ends.
    ASSERT_TRUE(controller().load_pgn(file, 1));  // the middle game: both neighbours exist
    window->after_game_loaded();
    controller().set_engine_path(engine.path());
    window->on_new_game();
    ASSERT_TRUE(wait_for_game_start());
    play("e2", "e4");
    ASSERT_TRUE(wait_for_plies(2));
    play("f1", "c4");
    ASSERT_TRUE(wait_for_plies(4));
    controller().test_stop_clock();  // the clocks hold still, so "as they were" is exact
    const QStringList moves = record();
    const qint64 white = controller().white_time_ms(), black = controller().black_time_ms();

    // The counter button leads to the same picker as the menu action, so two entries share a
    // title.
    const std::pair<const char*, std::function<void()>> handlers[] = {
        {"Open PGN", [&] { window->actions["open_pgn"]->trigger(); }},
        {"Previous game in PGN", [&] { window->prev_game_action->trigger(); }},
        {"Next game in PGN", [&] { window->next_game_action->trigger(); }},
        {"Select game from PGN", [&] { window->pick_game_action->trigger(); }},
        {"Select game from PGN", [&] { window->game_counter_button->trigger(); }},
    };
    // A file answer is queued before each trigger. If a handler opened the chooser it would get a
    // file and load a game, so a missed refusal would show up in the checks below.
    for (const auto& [title, trigger] : handlers) {
        prompts.shown.clear();
        prompts.file_answers = QStringList{file};
        trigger();
        EXPECT_EQ(prompts.last_box().toStdString(), std::string(title) + "|A game is already in progress. Use NEW first.");
        // The refusal box must be the only prompt, with no file chooser first and no picker beyond
        // the one new-game dialog already counted.
        EXPECT_EQ(prompts.shown.size(), 1) << title << ": no file chooser";
        EXPECT_EQ(dialogs_run, 1) << title << ": no game picker";
        EXPECT_TRUE(controller().game_active()) << title;
        EXPECT_EQ(record().join(' ').toStdString(), moves.join(' ').toStdString()) << title;
        EXPECT_EQ(notation(), moves) << title;
        EXPECT_EQ(controller().white_time_ms(), white) << title;
        EXPECT_EQ(controller().black_time_ms(), black) << title;
        EXPECT_EQ(controller().pgn_game_index(), 1) << title;
    }
    // Ends the engine game before the fixture destroys the window.
    controller().stop_game();
}

TEST_F(WindowFixture, UnreadablePgnFilesAreReported) {
    QFile empty(scratch("empty.pgn"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    // Two newlines and nothing else give a file that can be read but holds no games.
    empty.write("\n\n");
    empty.close();
    prompts.file_answers = QStringList{scratch("empty.pgn")};
    window->on_open_pgn();
    EXPECT_EQ(prompts.last_box(), "Open PGN|No games found in that PGN file.");

    prompts.file_answers = QStringList{scratch("missing.pgn")};
    window->on_open_pgn();
    // Only the start of the message is checked, because the rest is the reason the read failed.
    EXPECT_TRUE(prompts.last_box().startsWith("Open PGN|Could not read the PGN file:\n")) << prompts.last_box().toStdString();

    prompts.file_answers = QStringList{QDir(dirs.root()).filePath("no/such/folder/x.pgn")};
    window->on_save_pgn();
    EXPECT_TRUE(prompts.last_box().startsWith("Save PGN|Could not save PGN:\n"));
    // No dialog ran at any point in this test: neither an empty file, a missing file nor a failed
    // save opens the picker.
    EXPECT_EQ(dialogs_run, 0);
}

// Saving a game whose reading skipped text asks first, naming the first error that skipped
// text and what the file will lack; Cancel writes nothing (no file is even asked for). A game
// whose reading lost nothing, a damaged header included, saves without a word.
TEST_F(WindowFixture, SavingAGameTheReadingCutShortAsksFirstAndCancelWritesNothing) {
    const struct Case {
        const char* what;
        QByteArray pgn;
        // An empty question means saving that game must ask nothing.
        QString question;  // empty: none
    } cases[] = {
        {"a mistyped first move", "1. e5 e4 2. Nf3 Nc6 3. Bb5 a6 1-0\n",
         QString::fromUtf8("This game was read with an error: \u201C1. e5: illegal move\u201D. The reading skipped "
                           "the rest of that line of play, which will not be written.\n\nSave anyway?")},
        {"a damaged header, then a move that fails in a variation",
         "[Event \"X\"] junk\n\n1. e4 e5 (1... Zz9 c5) 2. Nf3 *\n",
         QString::fromUtf8("This game was read with an error: \u201C1... Zz9: unreadable move\u201D. The reading "
                           "skipped the rest of that line of play, which will not be written.\n\nSave anyway?")},
        {"a damaged header alone", "[Event \"X\"] junk\n\n1. e4 e5 *\n", QString()},
        {"a sound game", "[Event \"X\"]\n\n1. e4 e5 *\n", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString opened = scratch("opened.pgn"), saved = scratch("saved.pgn");
        // Removing the target first means its existence afterwards proves that this round's save
        // wrote it.
        QFile::remove(saved);
        QFile file(opened);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.pgn);
        file.close();
        prompts.file_answers = QStringList{opened};
        window->on_open_pgn();
        // Even a game whose reading hit errors is loaded as a game tree, so there is something to
        // save.
        ASSERT_TRUE(controller().has_game_tree());

        if (!c.question.isEmpty()) {
            prompts.shown.clear();
            // If a file chooser were wrongly opened, it would write over the opened file. The
            // unchanged bytes checked below therefore prove that nothing was written.
            prompts.file_answers = QStringList{opened};  // over the file it came from, were it asked
            const QString label = window->move_label->text();
            window->on_save_pgn();  // the box is closed: Cancel
            // Only the question appears: Cancel comes before any file chooser, and the status
            // label stays as it was.
            ASSERT_EQ(prompts.shown.size(), 1);
            EXPECT_EQ(prompts.shown[0].kind, "choose");
            EXPECT_EQ(prompts.shown[0].icon, "warning");
            EXPECT_EQ(prompts.last_box().toStdString(), ("Save PGN|" + c.question).toStdString());
            EXPECT_EQ(prompts.shown[0].buttons, (QStringList{"Save", "Cancel"}));
            EXPECT_EQ(prompts.shown[0].default_button, "Cancel");
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.pgn) << "the open file is untouched";
            file.close();
            EXPECT_EQ(window->move_label->text(), label);
            // Queues Save for the second attempt below, which then goes on to the file chooser.
            prompts.button_answers = QStringList{"Save"};
        }
        prompts.shown.clear();
        prompts.file_answers = QStringList{saved};
        window->on_save_pgn();
        QStringList asked;
        for (const auto& shown : prompts.shown) asked << shown.kind;
        // When there is a question, it comes before the chooser. A clean game, including one with
        // only a damaged header, goes straight to the chooser.
        EXPECT_EQ(asked, c.question.isEmpty() ? QStringList{"save unconfirmed"}
                                              : (QStringList{"choose", "save unconfirmed"}));
        EXPECT_EQ(window->move_label->text(), "Saved: saved.pgn");
        EXPECT_TRUE(QFileInfo::exists(saved));
    }
}

// Saving onto a file of games asks one question, naming how many games the file holds and
// what each answer keeps; Qt's own question about replacing a file is never put.
TEST_F(WindowFixture, SavingOntoAFileOfGamesAsksOnceWhatToKeep) {
    QByteArray twelve;
    // Builds twelve games that differ only in their Event tag, G1 to G12, each with 1.e4 e5.
    for (int k = 1; k <= 12; ++k) twelve += QStringLiteral("[Event \"G%1\"]\n\n1. e4 e5 *\n\n").arg(k).toUtf8();
    const QString path = scratch("twelve.pgn");
    // Truncates and rewrites the file. ASSERT can be used here because the lambda returns void.
    auto write_file = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    // Returns an empty array when the file cannot be opened.
    auto file_bytes = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QString replace = "Replace game 4", add = "Add at the end", whole = "Replace whole file";
    struct Case {
        QString answer;
        QString label;
        int games;
        bool counter_shown;
    };
    // For each answer: the button, the expected status label (empty means unchanged), the number
    // of games left in the file, and whether the counter is shown.
    const Case cases[] = {
        {"Cancel", "", 12, true},
        {replace, "Saved: twelve.pgn, game 4 of 12", 12, true},
        {add, "Saved: twelve.pgn, game 13 of 13", 13, true},
        {whole, "Saved: twelve.pgn", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        write_file(twelve);
        // Each case restores the twelve-game file and reloads index 3, the fourth game, which the
        // question calls "game 4". Loading through the controller skips the window, so the
        // navigation is refreshed by hand.
        ASSERT_TRUE(controller().load_pgn(path, 3));
        window->update_game_navigation();
        const QString label = window->move_label->text();
        prompts.shown.clear();
        prompts.file_answers = QStringList{path};
        // Cancel is first in the list, so no answer is left queued from another case, and the
        // closed question counts as Cancel.
        if (c.answer != "Cancel") prompts.button_answers = QStringList{c.answer};
        window->on_save_pgn();
        QStringList asked;
        for (const auto& shown : prompts.shown) asked << shown.kind;
        // Here the chooser comes first and the question second, because the question is about the
        // file that was chosen.
        ASSERT_EQ(asked, (QStringList{"save unconfirmed", "choose"}));
        const auto& question = prompts.shown[1];
        // Worked numbers: 12 games, this one the fourth, 12 - 1 = 11 others kept on replace, and
        // 12 + 1 = 13 as the new game's number on add.
        EXPECT_EQ(question.text,
                  QString::fromUtf8("\u201Ctwelve.pgn\u201D holds 12 games. This game is game 4 of them.\n\n"
                                    "Replace game 4: this game in its place; the other 11 games stay as they are.\n"
                                    "Add at the end: the file keeps its 12 games and gets this game as game 13.\n"
                                    "Replace whole file: the file holds only this game; the 12 games in it now are "
                                    "lost."));
        EXPECT_EQ(question.buttons, (QStringList{replace, add, whole, "Cancel"}));
        EXPECT_EQ(question.default_button, add) << "the default loses nothing";
        EXPECT_EQ(question.icon, "question");
        EXPECT_EQ(window->move_label->text(), c.label.isEmpty() ? label : c.label);
        // Counts the games actually on disk with chess::pgn::scan, not the controller's own count.
        EXPECT_EQ(static_cast<int>(chess::pgn::scan(file_bytes().toStdString()).size()), c.games);
        EXPECT_EQ(window->game_counter_button->isVisible(), c.counter_shown);
        if (c.answer == "Cancel") {
            EXPECT_EQ(file_bytes(), twelve);
        }
    }

    // A file that changed on disk since: the game cannot be replaced where it no longer stands.
    write_file(twelve);
    ASSERT_TRUE(controller().load_pgn(path, 3));
    QByteArray changed = twelve;
    // Renaming G4's tag after the load means the game no longer stands in the file as it was read.
    // Replace is then not offered, and Cancel must leave the changed bytes in place.
    changed.replace("[Event \"G4\"]", "[Event \"G4 corrected\"]");
    write_file(changed);
    prompts.shown.clear();
    prompts.file_answers = QStringList{path};
    window->on_save_pgn();  // closed: Cancel
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_TRUE(prompts.shown[1].text.contains("The file has changed since this game was read from it"))
        << prompts.shown[1].text.toStdString();
    EXPECT_EQ(prompts.shown[1].buttons, (QStringList{add, whole, "Cancel"}));
    EXPECT_EQ(file_bytes(), changed);

    // A write the disk cuts short (a file-size limit stands in for a full disk) says so and
    // leaves the file as it was.
    prompts.file_answers = QStringList{path};
    prompts.button_answers = QStringList{add};
    {
        // The limit lasts only for this block, and held() confirms it took effect before the save.
        // Add is queued because Replace is not offered for the changed file.
        const test_tools::FileSizeLimit limit(64);
        ASSERT_TRUE(limit.held());
        window->on_save_pgn();
    }
    EXPECT_TRUE(prompts.last_box().startsWith("Save PGN|Could not save PGN:\n")) << prompts.last_box().toStdString();
    // The message must say that the file kept its earlier content, and the bytes confirm it.
    EXPECT_TRUE(prompts.last_box().endsWith(QString::fromUtf8("\u201Ctwelve.pgn\u201D is as it was before.")));
    EXPECT_EQ(file_bytes(), changed);
}

// Stepping through a long game: the status bar names the move shown, and the notation panel
// keeps it in view; a click on a move in view leaves the panel where it is.
TEST_F(WindowFixture, SteppingThroughALongGameShowsTheCurrentMove) {
    QByteArray pgn = "[Event \"Long\"]\n\n";
    const char* shuffle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    // Writes 140 plies as 70 numbered moves. The four knight moves repeat every four plies, and a
    // move number is written before each even ply as ply / 2 + 1.
    for (int ply = 0; ply < 140; ++ply) {
        if (ply % 2 == 0) pgn += QByteArray::number(ply / 2 + 1) + ". ";
        pgn += QByteArray(shuffle[ply % 4]) + " ";
    }
    pgn += "*\n";
    const QString path = scratch("long.pgn");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pgn);
    file.close();
    ASSERT_TRUE(controller().load_pgn(path));
    QScrollBar* bar = window->move_list->verticalScrollBar();
    // The panel must really scroll, or the scroll checks below would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "an opened game shows its last move";
    // The file has no player tags, so both names show as "?".
    EXPECT_EQ(window->move_label->text(), "Loaded: ? vs ?");

    window->navigate_to_ply(0);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(window->move_label->text(), "MOVE: --");
    // Worked: 29 steps reach ply 29, which is zero-based entry 28. Since 28 % 4 == 0 it is Nf3,
    // with move number 28 / 2 + 1 = 15.
    for (int ply = 1; ply <= 29; ++ply) window->navigate_step(1);
    EXPECT_EQ(window->move_label->text(), "MOVE: 15.Nf3");
    EXPECT_GT(bar->value(), 0) << "the panel followed the moves";
    window->navigate_step(-1);
    // One step back reaches entry 27, where 27 % 4 == 3 gives Ng8 as Black's 14th move.
    EXPECT_EQ(window->move_label->text(), "MOVE: 14...Ng8");

    // A click on a move in view: the panel stays where it is.
    const int shown = bar->value();
    // Ply 27 is entry 26, where 26 % 4 == 2 gives Ng1 as White's 14th move. It is next to the move
    // already in view, so the scroll bar keeps its value.
    chess::GameNode* clicked = controller().mainline_node_at_ply(27);
    ASSERT_TRUE(controller().goto_node(clicked));
    EXPECT_EQ(bar->value(), shown);
    EXPECT_EQ(window->move_label->text(), "MOVE: 14.Ng1");
}

TEST_F(WindowFixture, NewGameSettingsRoundTripThroughTheSettingsFile) {
    // The script declares Hash and Threads options, so the dialog has engine options to set and
    // the engine can receive them.
    FakeEngineDir engine("name Scripted\noption name Hash type spin default 16 min 1 max 4096\n"
                         "option name Threads type spin default 1 min 1 max 8\n");
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    controller().set_engine_path(engine.path());
    fill_dialog = [](QDialog& d) {
        auto* dialog = qobject_cast<NewGameDialog*>(&d);
        ASSERT_NE(dialog, nullptr);
        dialog->hash_spin->setValue(1024);
        dialog->threads_spin->setValue(1);
        // The surrounding spaces are there on purpose: the settings file must hold the path
        // trimmed to "/tables".
        dialog->syzygy_edit->setText(" /tables ");
    };
    window->on_new_game();
    QFile file(engine_settings_path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole file is compared byte for byte, so key order, the two-space indent and the empty
    // book_path all matter.
    EXPECT_EQ(file.readAll(), QByteArray("{\n  \"hash_mb\": 1024,\n  \"threads\": 1,\n  \"book_path\": \"\",\n"
                                         "  \"syzygy_path\": \"/tables\"\n}"));
    // Waits until the saved hash value has been sent to the engine as a setoption command.
    ASSERT_TRUE(wait_until([&] { return engine.received().contains("setoption name Hash value 1024"); }))
        << engine.received().join("\n").toStdString();

    // The next dialog opens on what was saved; cancelling it changes nothing.
    int shown_hash = 0;
    QString shown_syzygy;
    fill_dialog = [&](QDialog& d) {
        auto* dialog = qobject_cast<NewGameDialog*>(&d);
        shown_hash = dialog->hash_spin->value();
        shown_syzygy = dialog->syzygy_edit->text();
        dialog->hash_spin->setValue(4096);
    };
    // The dialog is rejected after 4096 is typed in, so the settings file must still hold 1024.
    reject_dialog = true;
    window->on_new_game();
    EXPECT_EQ(shown_hash, 1024);
    EXPECT_EQ(shown_syzygy, "/tables");
    // Reads the still-open file again from its start.
    file.seek(0);
    EXPECT_TRUE(file.readAll().contains("1024"));
}

TEST_F(WindowFixture, EngineOutputPanelsAndStatusLabels) {
    EngineInfo second_line;
    second_line.multipv = 2;
    second_line.score_cp = 99;
    // Only a line with multipv 2 is sent, and the EVAL label stays empty.
    emit controller().engine_info(second_line);
    EXPECT_EQ(window->eval_label->text(), "EVAL: --");

    // Sends 25 infos, for depths 2 to 26. The box shows 20 lines, so the oldest ones are dropped.
    for (int depth = 2; depth <= 26; ++depth) {
        EngineInfo info;
        info.depth = depth;
        info.string = QString();
        emit controller().engine_info(info);
    }
    EXPECT_EQ(window->engine_info_box->toPlainText().split('\n').size(), 20);
    EngineInfo markup;
    markup.depth = 1;
    markup.string = "<b>bold?</b>";
    emit controller().engine_info(markup);
    // The markup is shown as literal text after ">>", not rendered. The expected text holds only
    // this info's two lines, so the deeper lines before it no longer show.
    EXPECT_EQ(window->engine_info_box->toPlainText(), ">> <b>bold?</b>\nd 1");

    EngineInfo other;
    other.depth = 4;
    other.nodes = 1001;
    emit controller().engine2_info(other);
    // Worked: 1001 nodes show as "1kn", so the count is divided by 1000 and truncated.
    EXPECT_EQ(window->engine2_info_box->toPlainText(), "d 4 1kn");
    EXPECT_EQ(window->nodes_label->text(), "NODES: --");  // engine 2 leaves the labels alone
}

TEST_F(WindowFixture, AnalysisLinesAreShownAndAClickedMovePlaysTheLine) {
    FakeEngineDir engine("name Silent\n");
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    // Ten plies of a flat game, shown at its end.
    ASSERT_EQ(controller().load_opening_line(
                  {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7"}),
              10);
    // Gives every one of the ten plies a comment and NAG 1, so the test can tell whether
    // annotations of played-on moves are kept.
    for (int ply = 1; ply <= 10; ++ply) controller().set_annotation(ply, QString("note"), NagSet{1});
    // An analysis session whose engine sends no lines of its own: the lines come by signal.
    controller().set_engine_path(engine.path());
    controller().start_analysis();
    ASSERT_TRUE(wait_until([&] { return controller().analysis_board().has_value(); }));
    // With two lines allowed, the third line sent below must not show.
    controller().set_analysis_multipv(2);
    auto line = [](int k, QStringList pv) {
        EngineInfo info;
        info.multipv = k;
        info.depth = 8;
        info.score_cp = 30 * k;
        info.pv = pv;
        return info;
    };
    emit controller().engine_info(line(1, {"f1e1", "b7b5", "a4b3", "d7d6"}));
    emit controller().engine_info(line(2, {"d2d3", "b7b5"}));
    emit controller().engine_info(line(3, {"c2c3"}));
    emit controller().engine_info(line(1, {"e7e5"}));  // a late line of another position
    const QString html = window->engine_info_box->toHtml();
    EXPECT_TRUE(html.contains("ana:1:2")) << html.toStdString();
    EXPECT_TRUE(html.contains("ana:2:1"));
    EXPECT_FALSE(html.contains("c3"));
    EXPECT_EQ(window->eval_label->text(), "EVAL: +0.30");

    window->on_analysis_anchor("ana:9:0");
    window->on_analysis_anchor("ana:1:99");
    EXPECT_EQ(controller().move_history().size(), 10);
    window->on_analysis_anchor("ana:1:2");
    ASSERT_EQ(controller().move_history().size(), 13);
    // The note on ply 10 is kept, while the three new plies carry no evaluation, comment or NAGs.
    EXPECT_EQ(controller().move_history()[9].comment, "note");
    for (int i = 10; i < 13; ++i) {
        EXPECT_TRUE(controller().move_history()[i].eval.isEmpty());
        EXPECT_TRUE(controller().move_history()[i].comment.isEmpty());
        EXPECT_TRUE(controller().move_history()[i].nags.empty());
    }
    EXPECT_EQ(controller().move_history().last().san, "Bb3");
    EXPECT_EQ(controller().board().move_stack().size(), 13u);
    // The position has changed, so the stored analysis lines are cleared.
    EXPECT_TRUE(window->_analysis_pvs.empty());
    EXPECT_EQ(notation().last(), "Bb3");

    controller().stop_analysis();
    window->on_analysis_anchor("ana:1:0");  // ignored outside analysis
    EXPECT_EQ(controller().move_history().size(), 13);
}

TEST_F(WindowFixture, AnalysisRefusedDuringAGameAndWithoutAnEngine) {
    // With no engine set, the toggle fails, reports it and leaves the button unchecked.
    window->on_toggle_analysis();  // no engine at all
    EXPECT_FALSE(window->analyse_button->isChecked());
    EXPECT_EQ(window->move_label->text(), "Failed to start analysis engine!");

    FakeEngineDir engine("name Scripted\n");
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    controller().set_engine_path(engine.path());
    // Called on the controller without a dialog. The game counts as active at once, before its
    // engine has started.
    controller().new_game();  // the game runs from here on, while its engine starts
    ASSERT_TRUE(controller().game_active());
    // The button is checked by hand, so the test can see that the refusal unchecks it again.
    window->analyse_button->setChecked(true);  // as a click would have left it
    window->on_toggle_analysis();
    EXPECT_EQ(prompts.last_box(), "Analyse|Stop the game first to analyse.");
    EXPECT_FALSE(window->analyse_button->isChecked());
    controller().stop_game();
}

TEST_F(WindowFixture, PauseBookPanelAndBookMovesDuringAGame) {
    FakeEngineDir engine("name Scripted\ndelay 400\nline e2e4 e7e5 g1f3 b8c6\n");
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    controller().set_engine_path(engine.path());
    // With no game running, pausing does nothing and the button keeps its label.
    window->on_pause();  // no game: nothing to pause
    EXPECT_EQ(window->pause_button->text(), "Pause");

    window->on_new_game();
    ASSERT_TRUE(wait_for_game_start());
    window->on_toggle_book();
    // The panel, the toolbar button and the menu action are checked together so that they stay in
    // step.
    EXPECT_FALSE(window->book_panel->isHidden());
    EXPECT_TRUE(window->book_button->isChecked());
    EXPECT_TRUE(window->book_menu_action->isChecked());

    window->on_book_move("e2e5");  // not a legal move: ignored
    EXPECT_TRUE(controller().move_history().isEmpty());
    window->on_book_move("e2e4");
    ASSERT_EQ(controller().move_history().size(), 1);
    // A legal book move is played for the user at once, and the engine then starts thinking.
    ASSERT_TRUE(controller().engine_thinking());
    // A book move sent while the engine is thinking adds nothing to the record.
    window->on_book_move("d7d5");  // the engine is thinking: the controller ignores it
    EXPECT_EQ(controller().move_history().size(), 1);
    ASSERT_TRUE(wait_for_plies(2));

    window->on_pause();
    EXPECT_EQ(window->pause_button->text(), "Resume");
    // Pausing locks the board, and resuming unlocks it.
    EXPECT_FALSE(window->board_widget->interactive);
    window->on_pause();
    EXPECT_EQ(window->pause_button->text(), "Pause");
    EXPECT_TRUE(window->board_widget->interactive);

    window->on_play_from_here();  // refused while the game runs
    EXPECT_EQ(prompts.last_box(), "Play from here|A game is already in progress. Use NEW first.");
    // The refusal comes before any dialog, so only the new-game dialog has been counted.
    EXPECT_EQ(dialogs_run, 1);

    window->on_toggle_book();
    EXPECT_TRUE(window->book_panel->isHidden());
    EXPECT_FALSE(window->book_button->isChecked());
    EXPECT_FALSE(window->book_menu_action->isChecked());
}

TEST_F(WindowFixture, SelectingAnEngineNamesItAndRegistersIt) {
    const QString program = scratch("my_engine");
    prompts.file_answers = QStringList{program};
    window->on_select_engine();
    // The first prompt is the executable chooser, and its answer is set in both the window and the
    // controller.
    EXPECT_EQ(prompts.shown.first().title, "Select Engine Executable");
    EXPECT_EQ(window->engine_path, program);
    EXPECT_EQ(controller().engine_path(), program);
    // The title and the status bar name the engine by the file's base name, not by its full path.
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("MAROVANT \u2014 my_engine"));
    EXPECT_EQ(window->statusBar()->currentMessage(), "Engine: my_engine");

    bool listed = false;
    fill_dialog = [&](QDialog& d) {
        auto* list = d.findChild<QListWidget*>();
        // The registered-engines dialog must list exactly one entry, the full path just chosen.
        listed = list && list->count() == 1 && list->item(0)->text() == program;
    };
    window->on_registered_engines();
    EXPECT_TRUE(listed);

    window->on_select_engine();  // cancelled: nothing changes
    EXPECT_EQ(window->engine_path, program);
}

TEST_F(WindowFixture, NotationClicksShowAPlyOnlyOutsideAGame) {
    ASSERT_EQ(controller().load_opening_line({"e2e4", "e7e5", "g1f3"}), 3);
    // Outside a game, clicking ply 1 moves the board and the panel to that ply.
    window->on_notation_ply_clicked(1);
    EXPECT_EQ(controller().board().move_stack().size(), 1u);
    EXPECT_EQ(window->move_list->current_ply, 1);

    // Ply 2 is the second entry of move_history, so its annotation lands at index 1.
    window->on_flat_annotation(2, "solid", {1});
    EXPECT_EQ(controller().move_history()[1].comment, "solid");
    EXPECT_EQ(controller().move_history()[1].nags, NagSet{1});

    // A game played on from ply 1: while it runs, clicks show nothing.
    FakeEngineDir engine("name Scripted\n");
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    controller().set_engine_path(engine.path());
    // play_from_here with default settings continues from the ply shown, so the game's record
    // begins at ply 1.
    controller().play_from_here(NewGameSettings{});
    ASSERT_TRUE(controller().game_active());
    ASSERT_EQ(controller().record_ply(), 1);
    window->on_notation_ply_clicked(0);
    // While the game runs, a click on an earlier ply does not change the ply being played from.
    EXPECT_EQ(controller().record_ply(), 1);
    controller().stop_game();
}

TEST_F(WindowFixture, RealEngineAnalysisShowsTwoLinkedLinesAndPlaysAClickedOne) {
    const QString engine = answering_marovant();
    if (engine.isEmpty()) GTEST_SKIP() << "the built engine does not answer";
    controller().set_engine_path(engine);
    // Gives the real engine a larger start-up allowance before the analysis counts as started.
    controller().test_set_analysis_startup_poll_limit(kRealEngineAnalysisPolls);
    // Set before analysis starts, so the engine is asked for two lines from the beginning.
    window->multipv_spin->setValue(2);
    window->on_toggle_analysis();
    ASSERT_TRUE(controller().analysing());
    EXPECT_TRUE(window->analyse_button->isChecked());
    EXPECT_FALSE(window->analysis_controls->isHidden());
    EXPECT_TRUE(window->board_widget->interactive);
    // Waits up to 30 s, until both lines are stored and linked in the panel.
    ASSERT_TRUE(wait_until([&] { return window->_analysis_pvs.count(1) && window->_analysis_pvs.count(2); }, 30000));
    const QString html = window->engine_info_box->toHtml();
    EXPECT_TRUE(html.contains("ana:1:0") && html.contains("ana:2:0")) << html.toStdString();
    EXPECT_NE(window->nodes_label->text(), "NODES: --");

    const QString first = window->_analysis_pvs[2].pv->first();
    window->on_analysis_anchor("ana:2:0");
    ASSERT_EQ(controller().move_history().size(), 1);
    EXPECT_EQ(QString::fromStdString(controller().move_history()[0].move.uci()), first);

    // Toggling again stops the analysis, hides its controls and leaves a message in both the panel
    // and the status label.
    window->on_toggle_analysis();
    EXPECT_FALSE(controller().analysing());
    EXPECT_FALSE(window->analyse_button->isChecked());
    EXPECT_EQ(window->engine_info_box->toPlainText(), "Analysis stopped");
    EXPECT_EQ(window->move_label->text(), "Analysis off");
    EXPECT_TRUE(window->analysis_controls->isHidden());
}

TEST_F(WindowFixture, ResigningDuringAnEngineMatchStopsTheMatch) {
    // A match game that has just begun: its engines are still starting.
    FakeEngineDir engine("name Scripted\n");
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    MatchSettings match;
    match.engine1_path = match.engine2_path = engine.path();
    match.num_games = 2;
    controller().start_engine_match(match);
    // The engines are still starting, but the match, the engine-versus-engine mode and the game
    // already count as active.
    ASSERT_TRUE(controller().match_active() && controller().engine_vs_engine() && controller().game_active());
    // Sets the stop button and the second engine's panel as a running match would show them, so
    // the test can see resign undo both.
    window->stop_button->setEnabled(true);
    window->engine2_panel->show();
    window->on_resign();
    EXPECT_EQ(prompts.last_box(), "Resign|Are you sure you want to resign?");
    // Resigning ends the whole match, not only the current game.
    EXPECT_FALSE(controller().match_active());
    EXPECT_FALSE(controller().game_active());
    EXPECT_FALSE(controller().engine_vs_engine());
    EXPECT_FALSE(window->stop_button->isEnabled());
    EXPECT_TRUE(window->engine2_panel->isHidden());
    EXPECT_EQ(window->statusBar()->currentMessage(), "Match stopped");
}

TEST_F(WindowFixture, TreeAnnotationsOfTheMainLineReachTheRecord) {
    prompts.file_answers = QStringList{fixture("three_games.pgn")};
    // The picker opens on the first game and is accepted unchanged.
    fill_dialog = [](QDialog&) {};  // the picker opens on the first game
    window->on_open_pgn();
    ASSERT_TRUE(controller().has_game_tree());
    // Node at ply 2 matches move_history index 1, so its comment and NAG must reach that record
    // entry.
    chess::GameNode* second = controller().mainline_node_at_ply(2);
    ASSERT_NE(second, nullptr);
    second->comment = "main line note";
    second->nags = {2};
    window->on_tree_annotation(second);
    EXPECT_EQ(controller().move_history()[1].comment, "main line note");
    EXPECT_EQ(controller().move_history()[1].nags, NagSet{2});

    // The second child of the ply-1 node lies off the main line, so its comment must not reach any
    // record entry.
    chess::GameNode* sideline = controller().mainline_node_at_ply(1)->variations().at(1).get();
    sideline->comment = "only in the tree";
    window->on_tree_annotation(sideline);
    for (const MoveRecord& r : controller().move_history()) EXPECT_NE(r.comment, "only in the tree");
}
