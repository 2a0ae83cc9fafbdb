// Engine matches and tournaments from the main window: the Engine menu's
// entries, the Match panel, the engine captions, Stop and the notice of the
// saved games with its copy and folder buttons.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextBrowser>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

#include "chess_gui/clock_widget.h"
#include "chess_gui/desktop_shell.h"
#include "chess_gui/dialog_folders.h"
#include "chess_gui/dialogs/engine_match_dialog.h"
#include "chess_gui/dialogs/new_game_dialog.h"
#include "chess_gui/dialogs/tournament_dialog.h"
#include "chess_gui/game_controller.h"
#include "chess_gui/main_window.h"
#include "chess_gui/match_table_widget.h"
#include "chess_gui/move_list_widget.h"
#include "chess_gui/panel_header.h"
#include "chesslib/pgn.h"
#include "fake_engine_dir.h"
#include "isolated_dirs.h"
#include "real_engine.h"
#include "scripted_prompts.h"

namespace {

// Every game ends 0-1 after four plies, whoever plays.
QString fools_mate(const QString& name, const QString& extra = QString()) {
    // The extra text goes after the script's own lines; the tests use it to add a delay line for
    // the engines they call Slow or Quick.
    return "name " + name + "\nline f2f3 e7e5 g2g4 d8h4\ninfo depth 5 score cp 35\n" + extra;
}

// A DesktopShell that opens nothing. open_file reports success at once. show_in_folder records
// each path it is asked for and reports the works flag, so a test can make the folder request fail
// by clearing that flag.
struct RecordingShell : DesktopShell {
    QStringList shown;
    bool works = true;
    void open_file(const QString&, Done done) override { done(true); }
    void show_in_folder(const QString& path, Done done) override {
        shown << path;
        done(works);
    }
};

// A file that cannot be opened yields "<missing>" rather than empty bytes, so it never compares
// equal to an empty expectation.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Each test gets a fresh, shown window wired to scripted prompts and the recording shell. Every
// announced path of saved games lands in saved_path.
class MatchWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The prompts and desktop are set right after construction, so every box and folder
        // request the window makes goes to the test's objects.
        window = std::make_unique<MainWindow>();
        window->set_prompts(&prompts);
        window->set_desktop(&shell);
        window->resize(1100, 760);
        window->show();
        // The lambda keeps only the latest path, so after several matches saved_path names the
        // most recent file.
        QObject::connect(window->controller, &GameController::match_pgn_saved,
                         [this](const QString& path) { saved_path = path; });
    }

    GameController& controller() { return *window->controller; }
    // Builds a path inside the isolated root, for files a test writes itself.
    QString scratch(const QString& name) const { return QDir(dirs.root()).filePath(name); }

    // Waits for the notice of saved games; "title|text" of it, or empty text.
    QString wait_for_saved_notice(int timeout_ms = 20000) {
        // Comparing against notices_seen makes each call wait for a new notice rather than return
        // an old one. For example, after one match notice notices_seen is 1, so the next call
        // waits until two such boxes exist.
        wait_until([&] { return boxes_titled(" Games Saved") > notices_seen; }, timeout_ms);
        // Scans from the end so the newest notice is taken. Counting it in notices_seen is what
        // the next call's wait relies on.
        for (int i = prompts.shown.size() - 1; i >= 0; --i)
            if (prompts.shown[i].title.endsWith(" Games Saved")) {
                ++notices_seen;
                last_notice = prompts.shown[i];
                return prompts.shown[i].title + "|" + prompts.shown[i].text;
            }
        // Empty only when no box ending in " Games Saved" has ever been shown.
        return QString();
    }
    int boxes_titled(const QString& suffix) const {
        int n = 0;
        // The bool from endsWith adds as 0 or 1, so n counts the matching boxes.
        for (const auto& s : prompts.shown) n += s.title.endsWith(suffix);
        return n;
    }

    IsolatedDirs dirs;
    ScriptedPrompts prompts;
    RecordingShell shell;
    std::unique_ptr<MainWindow> window;
    // The number of notices wait_for_saved_notice has already returned.
    int notices_seen = 0;
    QString saved_path;  // the last file of saved games the controller announced
    // Kept so tests can check the notice's buttons and default button, not just its title and
    // text.
    ScriptedPrompts::Shown last_notice;
};

// Builds the expected notice body. For example, a count of 2 and a path of /r/m.pgn give "All 2
// game(s) have been auto-saved to:\n/r/m.pgn\n\n" followed by the Save As hint.
QString saved_text(int count, const QString& path) {
    return QString("All %1 game(s) have been auto-saved to:\n%2\n\nUse 'Save As...' to copy them to a folder of "
                   "your choice.")
        .arg(count)
        .arg(path);
}

}  // namespace

TEST_F(MatchWindowTest, EngineMenuEntriesOpenTheirDialogsWithTheWindowsEngine) {
    window->engine_path = "/engines/marovant";
    QStringList opened;
    // Replaces the modal run. It records each dialog's title, checks that both engine fields start
    // from engine_path, then rejects, so d.result() returns Rejected.
    window->run_dialog = [&](QDialog& d) {
        opened << d.windowTitle();
        if (auto* m = qobject_cast<EngineMatchDialog*>(&d)) {
            EXPECT_EQ(m->engine1.path.edit->text(), "/engines/marovant");
            EXPECT_EQ(m->engine2.path.edit->text(), "/engines/marovant");
        }
        if (auto* t = qobject_cast<TournamentDialog*>(&d)) {
            EXPECT_EQ(t->path_edit->text(), "/engines/marovant");
        }
        d.reject();
        return d.result();
    };
    // The entries are triggered in this order, which is the order the titles are compared in
    // below.
    for (const char* entry : {"engine_match", "tournament"}) {
        ASSERT_TRUE(window->actions.contains(entry));
        EXPECT_TRUE(window->actions[entry]->isEnabled()) << entry;
        window->actions[entry]->trigger();
    }
    EXPECT_EQ(opened, (QStringList{"Engine vs Engine Match", "Round-Robin Tournament"}));
    // Cancel starts nothing.
    EXPECT_FALSE(controller().match_active());
    EXPECT_FALSE(controller().tournament_active());
    // After a cancel, the second engine's panel stays hidden and Stop stays disabled.
    EXPECT_TRUE(window->engine2_panel->isHidden());
    EXPECT_FALSE(window->stop_button->isEnabled());
}

TEST_F(MatchWindowTest, AMatchFromItsDialogShowsScoresCaptionsAndTheSavedNotice) {
    FakeEngineDir alpha(fools_mate("Alpha"));
    // The markup and ampersand in this name check that captions and the table show it as literal
    // text.
    FakeEngineDir beta(fools_mate("<i>Beta</i> & co"));
    // Only alpha is checked, because both engines come from the same build.
    if (!alpha.available()) GTEST_SKIP() << "the fake engine was not built";
    // These boxes and controls are filled or shown beforehand, so the checks after the start prove
    // the match clears and hides them.
    window->engine_info_box->setPlainText("old analysis");
    window->engine2_info_box->setPlainText("old lines");
    window->analysis_controls->show();
    window->run_dialog = [&](QDialog& d) {
        auto* m = qobject_cast<EngineMatchDialog*>(&d);
        EXPECT_NE(m, nullptr);
        if (!m) return int(QDialog::Rejected);
        m->engine1.path.edit->setText(alpha.path());
        m->engine2.path.edit->setText(beta.path());
        // Index 1 is the style the expected table shows for Beta, Linear; engine 1 keeps PeSTO.
        m->engine2.style_combo->setCurrentIndex(1);
        // Two games, so each engine plays White once.
        m->games_spin->setValue(2);
        d.accept();
        return d.result();
    };
    // The handler runs the dialog through run_dialog above and starts the match from its fields.
    window->on_engine_match();
    // These checks run at once, before any game ends: the match state, the second panel, the
    // cleared boxes, the hidden analysis controls, an enabled Stop and the shown Match panel.
    EXPECT_TRUE(controller().match_active());
    EXPECT_EQ(controller().match_total_games(), 2);
    EXPECT_FALSE(window->engine2_panel->isHidden());
    EXPECT_TRUE(window->engine_info_box->toPlainText().isEmpty());
    EXPECT_TRUE(window->engine2_info_box->toPlainText().isEmpty());
    EXPECT_TRUE(window->analysis_controls->isHidden());
    EXPECT_TRUE(window->stop_button->isEnabled());
    EXPECT_FALSE(window->match_panel->isHidden());

    const QString notice = wait_for_saved_notice();
    ASSERT_FALSE(notice.isEmpty()) << "the match never finished";
    // Two results must exist before the file and notice checks mean anything.
    ASSERT_EQ(controller().match_results().size(), 2);
    const QString file = saved_path;
    EXPECT_EQ(notice, "Match Games Saved|" + saved_text(2, file));
    // The notice's buttons in order, with Save As as the default.
    EXPECT_EQ(last_notice.buttons, (QStringList{"Close", "Save As...", "Open Folder"}));
    EXPECT_EQ(last_notice.default_button, "Save As...");
    EXPECT_FALSE(window->stop_button->isEnabled());
    const QString table = window->match_table->toPlainText();
    // Each game is Black's win, and each engine is Black once, so the score is 1 - 1 and the match
    // is marked complete.
    EXPECT_TRUE(table.contains("Alpha (PeSTO) 1 - 1 <i>Beta</i> & co (Linear) (complete)")) << table.toStdString();
    // Game 2 had engine 2 as White; names with markup stay text.
    EXPECT_EQ(window->engine1_header->text(), "<I>BETA</I> & CO (LINEAR)");
    EXPECT_EQ(window->engine2_header->text(), "ALPHA (PESTO)");
    // A plain-text label is what keeps the markup in the name from being rendered.
    EXPECT_EQ(window->engine1_header->label()->textFormat(), Qt::PlainText);
}

TEST_F(MatchWindowTest, TheSavedNoticeCopiesTheFileAndShowsItsFolder) {
    FakeEngineDir alpha(fools_mate("Alpha"));
    if (!alpha.available()) GTEST_SKIP() << "the fake engine was not built";
    MatchSettings s;
    // One engine on both sides is enough, since only the saved file matters here.
    s.engine1_path = s.engine2_path = alpha.path();
    s.num_games = 1;
    window->run_engine_match(s);
    ASSERT_FALSE(wait_for_saved_notice().isEmpty());
    const QString file = saved_path;
    const QByteArray games = read_all(file);
    // The saved file is checked to be PGN with the match's Event tag before it is used as the
    // reference bytes.
    ASSERT_TRUE(games.startsWith("[Event \"Engine Match\"]"));

    // Save As to a new file: the same bytes, then "Saved" and its folder button.
    const QString copy = scratch("copy.pgn");
    // Answers are used in order: Save As for the notice, then Open Folder for the Saved box that
    // follows the copy.
    prompts.button_answers = QStringList{"Save As...", "Open Folder"};
    prompts.file_answers = QStringList{copy};
    // The chooser is expected to propose the saved file's name inside the PGN start folder.
    const QString proposed = dialog_folders::in_start(dialog_folders::kPgn, QFileInfo(file).fileName());
    window->on_match_pgn_saved(file);
    EXPECT_EQ(read_all(copy), games);
    // The chooser is the second-to-last prompt, because the Saved box comes after it.
    const auto chooser = prompts.shown[prompts.shown.size() - 2];
    EXPECT_EQ(chooser.kind, "save");
    EXPECT_EQ(chooser.title, "Save Match PGN");
    EXPECT_EQ(chooser.text, proposed);
    EXPECT_EQ(prompts.last_box(), "Saved|PGN saved to:\n" + copy);
    EXPECT_EQ(prompts.shown.last().buttons, (QStringList{"OK", "Open Folder"}));
    // Open Folder in the Saved box asks the shell to show the copy, not the original.
    EXPECT_EQ(shell.shown, QStringList{copy});

    // Over a file that exists: replaced.
    const QString old = scratch("old.pgn");
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Filler of x bytes: any x left past the new content would make the comparison below fail.
    f.write(QByteArray(10000, 'x'));
    f.close();
    // OK closes the Saved box without a folder request.
    prompts.button_answers = QStringList{"Save As...", "OK"};
    prompts.file_answers = QStringList{old};
    window->on_match_pgn_saved(file);
    EXPECT_EQ(read_all(old), games);

    // Onto the saved file itself: nothing happens to it, and that is success.
    prompts.button_answers = QStringList{"Save As...", "OK"};
    // The chooser returns the source file itself.
    prompts.file_answers = QStringList{file};
    window->on_match_pgn_saved(file);
    EXPECT_EQ(read_all(file), games);
    EXPECT_EQ(prompts.last_box(), "Saved|PGN saved to:\n" + file);

    // Into a folder that cannot be written: the system's reason, the file stays.
    prompts.button_answers = QStringList{"Save As..."};
    // Appending to the path of a regular file treats that file as a folder, so the write cannot
    // succeed.
    prompts.file_answers = QStringList{file + "/inside.pgn"};
    window->on_match_pgn_saved(file);
    EXPECT_TRUE(prompts.last_box().startsWith("Save Failed|Could not save PGN:\n")) << prompts.last_box().toStdString();
    // The message must carry more than its fixed prefix, that is, the system's reason.
    EXPECT_GT(prompts.last_box().size(), QString("Save Failed|Could not save PGN:\n").size());
    EXPECT_EQ(read_all(file), games);

    // A cancelled chooser ends it; Open Folder in the first box shows the saved file.
    const int before = prompts.shown.size();
    // Only the notice's answer is queued and no file answer remains, so the chooser comes back
    // cancelled.
    prompts.button_answers = QStringList{"Save As..."};
    window->on_match_pgn_saved(file);
    // Two new prompts, the notice and the chooser: no Saved or failure box follows a cancel.
    EXPECT_EQ(prompts.shown.size(), before + 2);  // the notice and the chooser only
    prompts.button_answers = QStringList{"Open Folder"};
    window->on_match_pgn_saved(file);
    EXPECT_EQ(shell.shown.last(), file);
    // With works false the shell reports failure, and the box names the saved file's absolute
    // folder.
    shell.works = false;
    prompts.button_answers = QStringList{"Open Folder"};
    window->on_match_pgn_saved(file);
    EXPECT_EQ(prompts.last_box(), "Open Folder|Could not open the folder:\n" + QFileInfo(file).absolutePath());
}

TEST_F(MatchWindowTest, ATournamentsCrosstableStaysHiddenAfterNewGameAndAMatchAfterItShowsScores) {
    // Three engines give 3 pairings, and at 2 games per pairing that makes 6 games, the count in
    // the notice and the saved file.
    FakeEngineDir a(fools_mate("A")), b(fools_mate("B")), c(fools_mate("C"));
    if (!a.available()) GTEST_SKIP() << "the fake engine was not built";
    window->engine_info_box->setPlainText("kept");
    window->analysis_controls->show();
    TournamentSettings t;
    t.participants = {TournamentParticipant(a.path(), "PeSTO", "A"), TournamentParticipant(b.path(), "Linear", "B"),
                      TournamentParticipant(c.path(), "PeSTO", "<i>x</i> & co")};
    t.games_per_pairing = 2;
    // A base time of 0 with a movetime of 20 ms per move keeps the six games short.
    t.time_base_ms = 0;
    t.movetime_ms = 20;
    window->run_tournament(t);
    EXPECT_FALSE(window->engine2_panel->isHidden());
    EXPECT_EQ(window->engine_info_box->toPlainText(), "kept");  // the tournament leaves engine 1's box
    EXPECT_FALSE(window->analysis_controls->isHidden());
    EXPECT_TRUE(window->stop_button->isEnabled());
    // Right after the start, the table shows the first of the three pairings.
    EXPECT_TRUE(window->match_table->toPlainText().contains(QString::fromUtf8("Round-Robin \u2014 pairing 1/3")));

    // A longer timeout than a match's, for six games.
    const QString notice = wait_for_saved_notice(40000);
    ASSERT_EQ(notice, "Tournament Games Saved|" + saved_text(6, saved_path));
    const QString table = window->match_table->toPlainText();
    EXPECT_TRUE(table.contains(QString::fromUtf8("Round-Robin \u2014 complete (3 pairings)"))) << table.toStdString();
    EXPECT_TRUE(table.contains("<i>x</i> & co"));
    EXPECT_FALSE(window->stop_button->isEnabled());
    // Parsing the saved file back must yield all six games.
    EXPECT_EQ(chess::pgn::read_games(read_all(saved_path).toStdString()).size(), 6u);

    // New game hides the panel; a zoom or a scheme switch redraws without showing it.
    window->engine_path = a.path();
    controller().set_engine_path(a.path());
    // Accepts the new game dialog with its defaults.
    window->run_dialog = [](QDialog& d) {
        d.accept();
        return d.result();
    };
    window->on_new_game();
    EXPECT_TRUE(window->match_panel->isHidden());
    // A zoom and two scheme switches both redraw the table; the panel must stay hidden through
    // them, and the light scheme is restored.
    window->match_table->zoom_in();
    window->switch_scheme("dark");
    EXPECT_TRUE(window->match_panel->isHidden());
    window->switch_scheme("light");

    MatchSettings m;
    m.engine1_path = a.path();
    m.engine2_path = b.path();
    m.num_games = 1;
    window->run_engine_match(m);
    EXPECT_FALSE(window->match_panel->isHidden());
    const QString match_notice = wait_for_saved_notice();
    ASSERT_EQ(match_notice, "Match Games Saved|" + saved_text(1, saved_path));
    EXPECT_TRUE(window->match_table->toPlainText().contains("(complete)"));
    // The match's table replaces the tournament's crosstable rather than adding to it.
    EXPECT_FALSE(window->match_table->toPlainText().contains("Round-Robin"));
}

TEST_F(MatchWindowTest, AMatchOrTournamentGameShowsNoHeadingOrFiguresOfTheGameBefore) {
    // The delay keeps the first game running while the checks run.
    FakeEngineDir slow(fools_mate("Slow", "delay 300\n"));
    if (!slow.available()) GTEST_SKIP() << "the fake engine was not built";
    MatchSettings match;
    match.engine1_path = match.engine2_path = slow.path();
    match.num_games = 1;
    TournamentSettings tournament;
    for (const char* name : {"P", "Q", "R"}) tournament.participants << TournamentParticipant(slow.path(), "PeSTO", name);
    tournament.time_base_ms = 0;
    // Pairs of a label and a start action, so the same checks run for a match and for a
    // tournament.
    const std::pair<const char*, std::function<void()>> starts[] = {
        {"match", [&] { window->run_engine_match(match); }},
        {"tournament", [&] { window->run_tournament(tournament); }},
    };
    for (const auto& [kind, start] : starts) {
        // Index 2 loads the file's third game, as the "Game 3 of 3" header check confirms.
        ASSERT_TRUE(controller().load_pgn(QDir(MAROVANT_FIXTURES).filePath("three_games.pgn"), 2));
        window->after_game_loaded();
        ASSERT_TRUE(window->move_list->game_header.contains("Game 3 of 3")) << kind;
        // These labels are set by hand, so the checks after the start prove that they are reset to
        // "--".
        window->eval_label->setText("EVAL: +0.35");  // figures of an earlier engine game
        window->nodes_label->setText("NODES: 1.5M");
        window->nps_label->setText("NPS: 980k");
        start();
        ASSERT_TRUE(controller().game_active()) << kind;
        EXPECT_EQ(window->move_list->game_header.toStdString(), "") << kind;
        EXPECT_EQ(window->eval_label->text().toStdString(), "EVAL: --") << kind;
        EXPECT_EQ(window->nodes_label->text().toStdString(), "NODES: --") << kind;
        EXPECT_EQ(window->nps_label->text().toStdString(), "NPS: --") << kind;
        // The loaded file's game counter stays visible even though its heading is cleared.
        EXPECT_TRUE(window->game_counter_button->isVisible()) << kind << ": the file's navigation stays";
        // Stopping here ends the game, so the next iteration loads the file and starts afresh.
        window->on_stop_match();
    }
}

TEST_F(MatchWindowTest, StopEndsATournamentAtOnce) {
    FakeEngineDir slow(fools_mate("Slow", "delay 300\n"));
    if (!slow.available()) GTEST_SKIP() << "the fake engine was not built";
    TournamentSettings t;
    for (const char* name : {"P", "Q", "R"}) t.participants << TournamentParticipant(slow.path(), "PeSTO", name);
    t.games_per_pairing = 2;
    t.time_base_ms = 0;
    window->run_tournament(t);
    // Waiting for a first move ensures a game is in progress when Stop is pressed.
    ASSERT_TRUE(wait_until([&] { return !controller().move_history().isEmpty(); }, 10000));
    window->stop_button->trigger();
    // Stop must end the tournament, any match and the current game before control returns.
    EXPECT_FALSE(controller().tournament_active());
    EXPECT_FALSE(controller().match_active());
    EXPECT_FALSE(controller().game_active());
    EXPECT_FALSE(window->stop_button->isEnabled());
    EXPECT_TRUE(window->engine2_panel->isHidden());
    EXPECT_EQ(window->statusBar()->currentMessage(), "Match stopped");
    // Nothing goes on by itself, not even after the pause between pairings.
    EXPECT_FALSE(wait_until([&] { return controller().game_active() || boxes_titled(" Games Saved") > 0; }, 2500));
}

TEST_F(MatchWindowTest, NoClockIsShownRunningOnceAMatchOrTournamentIsOver) {
    // Fool's mate leaves White to move, mated: the clock a stale display leaves running.
    FakeEngineDir engine(fools_mate("Quick", "delay 100\n"));
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    MatchSettings match;  // Bullet 1+0
    match.engine1_path = match.engine2_path = engine.path();
    // Two games, so there is a pause between games for the first case to check.
    match.num_games = 2;
    TournamentSettings tournament;
    for (const char* name : {"P", "Q", "R"}) tournament.participants << TournamentParticipant(engine.path(), "PeSTO", name);
    tournament.games_per_pairing = 1;
    // Checks that neither clock is active and that the pause button is back to its Pause label.
    const auto no_clock_running = [&](const std::string& when) {
        EXPECT_FALSE(window->white_clock->active) << when;
        EXPECT_FALSE(window->black_clock->active) << when;
        EXPECT_EQ(window->pause_button->text().toStdString(), "Pause") << when;
    };
    // Pauses first, so Stop is tested from the paused state. The ASSERT in it only leaves the
    // lambda.
    const auto stop_paused = [&] {
        window->on_pause();
        ASSERT_EQ(window->pause_button->text(), "Resume");
        window->stop_button->trigger();
    };
    // Plays to the end, which is marked by the saved notice, and checks that no match or
    // tournament remains active.
    const auto play_out = [&] {
        ASSERT_FALSE(wait_for_saved_notice().isEmpty()) << "it never finished";
        EXPECT_FALSE(controller().match_active() || controller().tournament_active());
    };
    struct Case {
        const char* name;
        std::function<void()> start, end;
    };
    const Case cases[] = {
        {"a match played out", [&] { window->run_engine_match(match); }, [&] {
             // Between its games too.
             ASSERT_TRUE(wait_until([&] { return controller().test_match_pause_pending(); }, 10000));
             no_clock_running("between the match's games");
             play_out();
         }},
        {"a match stopped while paused", [&] { window->run_engine_match(match); }, stop_paused},
        {"a tournament played out", [&] { window->run_tournament(tournament); }, play_out},
        {"a tournament stopped while paused", [&] { window->run_tournament(tournament); }, stop_paused},
    };
    // The cases run one after another on the same window, so each starts where the previous one
    // left off.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.start();
        // While a game runs, the side to move's clock is shown running.
        ASSERT_TRUE(wait_until([&] { return controller().clock_running() && !controller().move_history().isEmpty(); },
                               10000));
        // The side to move decides which clock should be active; exactly one is.
        const bool white_to_move = controller().board().turn() == chess::Color::White;
        EXPECT_EQ(window->white_clock->active, white_to_move);
        EXPECT_EQ(window->black_clock->active, !white_to_move);
        c.end();
        no_clock_running(std::string("after ") + c.name);
        // Neither stopping while paused nor playing out may leave the controller paused.
        EXPECT_FALSE(controller().paused());
    }
}

TEST_F(MatchWindowTest, AnEngineThatCannotStartEndsTheMatchWithTheStartUpText) {
    FakeEngineDir alpha(fools_mate("Alpha"));
    if (!alpha.available()) GTEST_SKIP() << "the fake engine was not built";
    MatchSettings s;
    s.engine1_path = alpha.path();
    // An empty second path means the second engine never starts.
    s.engine2_path = "";
    s.num_games = 2;
    window->run_engine_match(s);
    // Stop is enabled while start-up is still pending.
    EXPECT_TRUE(window->stop_button->isEnabled());
    // The start-up's polls by hand: the same steps as its timer, without the ten seconds.
    for (int i = 0; i < 101; ++i) controller().test_poll_startup();
    EXPECT_EQ(window->move_label->text(), "Engine startup timed out!");
    EXPECT_FALSE(controller().match_active());
    EXPECT_FALSE(controller().game_active());
    EXPECT_FALSE(controller().engine_vs_engine());
    EXPECT_FALSE(window->stop_button->isEnabled());
    // No game was played, so no saved notice appears.
    EXPECT_EQ(boxes_titled(" Games Saved"), 0);
}

TEST_F(MatchWindowTest, MarovantAgainstStockfishPlaysATwoGameMatch) {
    const QString marovant = answering_marovant();
    const QString stockfish = answering_stockfish();
    if (marovant.isEmpty()) GTEST_SKIP() << "the built marovant does not answer";
    if (stockfish.isEmpty()) GTEST_SKIP() << "stockfish is not installed (Debian package stockfish)";
    MatchSettings s;
    s.engine1_path = marovant;
    s.engine2_path = stockfish;
    s.num_games = 2;
    // A base time of 0 with a movetime of 50 ms per move keeps the games bounded in length.
    s.time_base_ms = 0;
    s.movetime_ms = 50;
    s.engine1_hash = s.engine2_hash = 16;
    window->run_engine_match(s);
    // A generous timeout, since real engines play whole games here.
    const QString notice = wait_for_saved_notice(400000);
    ASSERT_FALSE(notice.isEmpty()) << "the match did not finish";
    const QString file = saved_path;
    EXPECT_EQ(notice, "Match Games Saved|" + saved_text(2, file));
    const auto games = chess::pgn::read_games(read_all(file).toStdString());
    ASSERT_EQ(games.size(), 2u);
    for (size_t k = 0; k < games.size(); ++k) {
        EXPECT_TRUE(games[k].errors.empty()) << "game " << k + 1;
        // Round tags are numbered from 1 in playing order.
        EXPECT_EQ(games[k].headers.value("Round"), std::to_string(k + 1));
        EXPECT_FALSE(games[k].mainline_moves().empty());
    }
    // The engines swap colours between the two games.
    EXPECT_NE(games[0].headers.value("White"), games[1].headers.value("White"));
}
