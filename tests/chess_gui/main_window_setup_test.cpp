// The main window's position set-up and opening reference: a hand-built
// position onto the board (also during a game, a match and analysis, and one
// that breaks the rules), and a named line practised through "Play from here".
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "chess_gui/board_widget.h"
#include "chess_gui/clock_widget.h"
#include "chess_gui/dialogs/new_game_dialog.h"
#include "chess_gui/dialogs/opening_browser.h"
#include "chess_gui/dialogs/setup_position_dialog.h"
#include "chess_gui/game_controller.h"
#include "chess_gui/main_window.h"
#include "chess_gui/move_list_widget.h"
#include "chess_gui/openings.h"
#include "fake_engine_dir.h"
#include "isolated_dirs.h"
#include "real_engine.h"
#include "scripted_prompts.h"


namespace {

// The position after 1.d4 with Black to move; it is set in the middle of a game, a match and an
// analysis, and in the game test both the engine's stale e7e5 and its new d7d5 are legal here.
const QString kAfterD4 = "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1";
// A single white pawn on e4 and no kings at all, so the window can show and analyse this position
// but must refuse to play it.
const QString kKingless = "8/8/8/8/4P3/8/8/8 w - - 0 1";

// The window with scripted message boxes; every modal dialog it runs is shown
// to `answer`, which fills it in and says whether it is accepted.
struct SetupWindow : ::testing::Test {
    IsolatedDirs dirs;
    ScriptedPrompts prompts;
    // Each dialog that passes through run_dialog adds its title here in order; tests compare the
    // list to see which dialogs opened, clearing it before the step they check.
    QStringList dialog_titles;
    // The default answer rejects every dialog, so an action that opens a dialog the test did not
    // plan for is simply cancelled.
    std::function<bool(QDialog&)> answer = [](QDialog&) { return false; };
    std::unique_ptr<MainWindow> window;

    SetupWindow() {
        window = std::make_unique<MainWindow>();
        window->set_prompts(&prompts);
        // run_dialog is replaced before the window is shown, so no real modal loop runs; `answer`
        // is read through `this` at call time, so a test can reassign it at any point after
        // construction.
        window->run_dialog = [this](QDialog& dialog) {
            dialog_titles << dialog.windowTitle();
            return answer(dialog) ? QDialog::Accepted : QDialog::Rejected;
        };
        window->show();
    }
    // Dropping the loaded opening data makes the next test read the reference afresh instead of
    // reusing what this one loaded.
    ~SetupWindow() override { openings::forget_loaded_data(); }

    GameController& controller() { return *window->controller; }

    // A set-up dialog answered with this position.
    void answer_setup(const QString& fen) {
        // The FEN is captured by value because the lambda outlives this call; the dialog counts as
        // rejected when it is not a set-up dialog or set_fen refuses the FEN.
        answer = [fen](QDialog& d) {
            auto* setup = qobject_cast<SetupPositionDialog*>(&d);
            EXPECT_NE(setup, nullptr);
            return setup && setup->board_widget->set_fen(fen);
        };
    }
    void install_reference() {
        // Copies the fixture reference into the resource folder's data directory and then forgets
        // any loaded data, so the next use reads the copied file.
        const QString data = paths::resource_dir() + "/chess_gui/data";
        QDir().mkpath(data);
        QFile::copy(QStringLiteral(MAROVANT_FIXTURES "/browser/openings.json"), data + "/openings.json");
        openings::forget_loaded_data();
    }
    // A game as White against the engine, running once the engine is ready.
    void start_game(const QString& engine) {
        controller().set_engine_path(engine);
        // Picks White in the New Game dialog and accepts it; any other dialog is rejected and
        // fails the expectation.
        answer = [](QDialog& d) {
            auto* dialog = qobject_cast<NewGameDialog*>(&d);
            EXPECT_NE(dialog, nullptr);
            if (dialog) dialog->white_button->setChecked(true);
            return dialog != nullptr;
        };
        window->on_new_game();
        // Waits up to ten seconds for the clock, which only runs once the engine is ready.
        ASSERT_TRUE(wait_until([&] { return controller().clock_running(); }, 10000));
    }
    QString saved_pgn() {
        // The file dialog is answered with set.pgn in the test root; an empty string comes back
        // when nothing was written there.
        const QString path = QDir(dirs.root()).filePath("set.pgn");
        prompts.file_answers = QStringList{path};
        window->on_save_pgn();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

}  // namespace

TEST_F(SetupWindow, AnAcceptedPositionRestartsTheRecordThere) {
    // A two-move line is loaded first, so the accepted set-up must throw away a non-empty record
    // and game tree.
    controller().load_opening_line({"e2e4", "e7e5"}, "C20 King's pawn game");
    const QString fen = "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1";
    answer_setup(fen);
    window->on_setup_position();
    // Exactly one dialog opens, the set-up dialog itself.
    EXPECT_EQ(dialog_titles, QStringList{"Setup Position"});
    EXPECT_EQ(QString::fromStdString(controller().board().fen()), fen);
    EXPECT_TRUE(controller().move_history().isEmpty());
    EXPECT_FALSE(controller().has_game_tree());
    EXPECT_EQ(window->move_label->text(), "Position set");
    EXPECT_EQ(QString::fromStdString(window->board_widget->board.fen()), fen);
    EXPECT_TRUE(window->move_list->moves.isEmpty());

    // Saved, the game keeps the set start.
    const QString text = saved_pgn();
    // SetUp and FEN tags are how a PGN records a game that does not start from the initial
    // position.
    EXPECT_TRUE(text.contains("[SetUp \"1\"]")) << text.toStdString();
    EXPECT_TRUE(text.contains("[FEN \"" + fen + "\"]")) << text.toStdString();
}

TEST_F(SetupWindow, ACancelledDialogOrAnUnreadableFenChangesNothing) {
    controller().load_opening_line({"d2d4"}, "");
    const std::string before = controller().board().fen();
    // A rejected dialog must leave the board as it was and show no message box.
    answer = [](QDialog&) { return false; };
    window->on_setup_position();
    EXPECT_EQ(controller().board().fen(), before);
    EXPECT_TRUE(prompts.shown.isEmpty());

    // Calling apply_position_setup directly bypasses the dialog, so the unreadable FEN reaches the
    // window's own check.
    window->apply_position_setup("not a position at all");
    EXPECT_EQ(prompts.last_box(), "Setup|Could not apply position.");
    EXPECT_EQ(controller().board().fen(), before);
    // The record still holds its single d2d4 move.
    EXPECT_EQ(controller().move_history().size(), 1);
}

TEST_F(SetupWindow, SetUpDuringAGameDropsWhatTheEngineOwesAndAsksItAnew) {
    // e7e5 answers 1.e4 slowly; at the set position (no moves since) d7d5.
    FakeEngineDir engine("name Scripted\ndelay 1500\nanswer 1 e7e5\nanswer 0 d7d5\ninfo depth 5 score cp 40 pv e7e5\n");
    // The 1.5 second delay keeps the reply to 1.e4 pending, so the set-up arrives while the engine
    // is still thinking; the info line gives the eval label something to show.
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    start_game(engine.path());
    controller().human_move(*chess::Move::from_uci("e2e4"));
    ASSERT_TRUE(controller().engine_thinking());
    // Waiting until the 1.e4 evaluation appears makes the reset to "EVAL: --" after the set-up a
    // real change.
    ASSERT_TRUE(wait_until([&] { return window->eval_label->text() != "EVAL: --"; }, 10000));

    window->apply_position_setup(kAfterD4);
    // The line about 1.e4 is gone with it.
    EXPECT_EQ(window->eval_label->text(), "EVAL: --");
    EXPECT_EQ(window->engine_info_box->toPlainText(), "ready");
    EXPECT_TRUE(controller().game_active());
    EXPECT_TRUE(controller().move_history().isEmpty());
    EXPECT_EQ(window->move_label->text(), "Position set");
    // The old search's e7e5 would be legal here too: only the new answer is played.
    ASSERT_TRUE(wait_until([&] { return controller().move_history().size() == 1; }, 10000));
    // A stale reply would be recorded as "e5"; only "d5" shows that the new search was the one
    // played.
    EXPECT_EQ(controller().move_history()[0].san, "d5");
    // The root stays at the set position, with d5 played on top of it.
    EXPECT_EQ(QString::fromStdString(controller().board().root_fen()), kAfterD4);
    // The engine must have been sent the set position itself.
    EXPECT_TRUE(engine.received().contains("position fen " + kAfterD4)) << engine.received().join('\n').toStdString();
    EXPECT_TRUE(controller().game_active());
}

TEST_F(SetupWindow, SetUpDuringAnEngineMatchStopsTheMatch) {
    FakeEngineDir engine("name Scripted\ndelay 300\nline e2e4 e7e5 g1f3 b8c6 f1c4 f8c5\n");
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    MatchSettings match;
    // The same scripted engine plays both sides of a two-game match.
    match.engine1_path = match.engine2_path = engine.path();
    match.num_games = 2;
    controller().start_engine_match(match);
    ASSERT_TRUE(wait_until([&] { return controller().clock_running(); }, 10000));

    // Setting a position ends the whole match, not just the current game: no match, no
    // engine-versus-engine play, no game, both clocks stopped.
    window->apply_position_setup(kAfterD4);
    EXPECT_FALSE(controller().match_active());
    EXPECT_FALSE(controller().engine_vs_engine());
    EXPECT_FALSE(controller().game_active());
    EXPECT_FALSE(window->white_clock->active || window->black_clock->active);
    EXPECT_EQ(QString::fromStdString(controller().board().fen()), kAfterD4);
}

TEST_F(SetupWindow, AKinglessPositionIsShownAnalysedButNotPlayed) {
    answer_setup(kKingless);
    window->on_setup_position();
    EXPECT_EQ(prompts.shown.size(), 0);  // the dialog's own question is answered inside it
    EXPECT_EQ(QString::fromStdString(controller().board().fen()), kKingless);
    EXPECT_EQ(window->move_label->text(), "Position set");

    dialog_titles.clear();
    // Play from here is refused before any dialog opens, and the message names both missing kings.
    window->on_play_from_here();
    EXPECT_TRUE(dialog_titles.isEmpty());
    EXPECT_EQ(prompts.last_box(),
              "Play from here|This position is not legal (no white king, no black king), so it cannot be played.");

    // The engine gets the position and still answers for the next one.
    const QString marovant = answering_marovant();
    // answering_marovant gives an empty path when the built engine does not answer, and the rest
    // of the test is skipped.
    if (marovant.isEmpty()) GTEST_SKIP() << "the built engine does not answer";
    controller().set_engine_path(marovant);
    controller().test_set_analysis_startup_poll_limit(kRealEngineAnalysisPolls);
    window->on_toggle_analysis();
    ASSERT_TRUE(controller().analysing());
    // Analysis may take up to thirty seconds to start on the real engine; the board it analyses
    // must be the kingless one.
    ASSERT_TRUE(wait_until([&] { return controller().analysis_board().has_value(); }, 30000));
    EXPECT_EQ(QString::fromStdString(controller().analysis_board()->fen()), kKingless);
    // A legal position set while analysis runs keeps the analysis going, and new lines must arrive
    // for it.
    window->apply_position_setup(kAfterD4);
    EXPECT_TRUE(controller().analysing());
    ASSERT_TRUE(wait_until([&] { return !window->_analysis_pvs.empty(); }, 20000));
    EXPECT_EQ(QString::fromStdString(controller().analysis_board()->fen()), kAfterD4);
    // Toggling again stops the analysis engine before the window is destroyed.
    window->on_toggle_analysis();
}

TEST_F(SetupWindow, TheOpeningReferenceIsRefusedDuringAGameAndWithoutItsFile) {
    // With no reference file the browser never opens and a load error is reported.
    window->on_opening_reference();  // no reference in this resource folder
    EXPECT_TRUE(dialog_titles.isEmpty());
    EXPECT_TRUE(prompts.last_box().startsWith("Opening reference|The opening reference could not be loaded:\n"))
        << prompts.last_box().toStdString();
    // The message must carry a reason after the fixed prefix, not end at the colon.
    EXPECT_GT(prompts.last_box().size(), QString("Opening reference|The opening reference could not be loaded:\n").size());

    install_reference();
    FakeEngineDir engine("name Scripted\nwait_stop\n");
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    // start_game only returns once the clock runs, so a game is in progress when the reference is
    // asked for.
    start_game(engine.path());
    dialog_titles.clear();
    window->on_opening_reference();
    EXPECT_TRUE(dialog_titles.isEmpty());
    EXPECT_EQ(prompts.last_box(), "Opening reference|A game is already in progress. Use NEW first.");
}

TEST_F(SetupWindow, ALineThatCannotBePlayedOutOpensNoGameDialog) {
    install_reference();
    answer = [](QDialog& d) {
        auto* browser = qobject_cast<OpeningBrowser*>(&d);
        EXPECT_NE(browser, nullptr);
        // No pawn can go from e2 to e5, so the line fails on its first move even though the
        // browser is accepted.
        if (browser) browser->practice_line = openings::OpeningLine{"e2e5 e7e5", "C20", "Broken", {}, {}};
        return true;
    };
    window->on_opening_reference();
    EXPECT_EQ(dialog_titles, QStringList{"Opening reference"});
    EXPECT_EQ(prompts.last_box(), "Opening reference|That line could not be played out.");
    // The board stays at the default starting position.
    EXPECT_EQ(controller().board().fen(), chess::Board().fen());
}

TEST_F(SetupWindow, APractisedLineOpensPlayFromHereOnItsFinalPosition) {
    install_reference();
    // The loaded Sicilian moves decide what the browser first shows, which is why its search field
    // reads "Sicilian".
    controller().load_opening_line({"e2e4", "c7c5", "g1f3", "d7d6", "d2d4"}, "");  // the browser opens on it
    answer = [this](QDialog& d) {
        if (auto* browser = qobject_cast<OpeningBrowser*>(&d)) {
            EXPECT_EQ(browser->search_edit->text(), "Sicilian");
            browser->step(-999);
            // Each C60 line is shown in turn, so the last one in the list is the one practised.
            for (const auto& line : openings::all_lines())
                if (line.eco == "C60") browser->show_line(line);
            browser->practise_button->click();
            return true;
        }
        // The second dialog is Play from here; at that moment the board stands after 3.Bb5 with
        // Black to move.
        EXPECT_EQ(QString::fromStdString(controller().board().fen()),
                  "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3");
        return false;  // the new-game dialog: cancelled
    };
    window->on_opening_reference();
    // The reference opens first and Play from here second, with nothing in between.
    EXPECT_EQ(dialog_titles, (QStringList{"Opening reference", "Play from here"}));
    // The five plies of 1.e4 e5 2.Nf3 Nc6 3.Bb5 replace the five Sicilian plies.
    EXPECT_EQ(controller().move_history().size(), 5);
    EXPECT_EQ(controller()._pgn_game_header(), "C60 Ruy Lopez");
    // Cancelling Play from here leaves the line loaded but starts no game.
    EXPECT_FALSE(controller().game_active());
}
