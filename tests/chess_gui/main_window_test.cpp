// The main window as a whole: construction in each scheme, the scheme and
// lock switches, languages, shortcuts, move navigation, the Help menu, layout
// kept in the settings store, and closing with an engine running.
#include "chess_gui/board_widget.h"
#include "chess_gui/book_widget.h"
#include "chess_gui/desktop_shell.h"
#include "chess_gui/game_controller.h"
#include "chess_gui/i18n.h"
#include "chess_gui/layout_prefs.h"
#include "chess_gui/main_window.h"
#include "chess_gui/match_table_widget.h"
#include "chess_gui/move_list_widget.h"
#include "chess_gui/panel_header.h"
#include "chess_gui/theme.h"
#include "chess_gui/uci_engine.h"
#include "fake_engine_dir.h"
#include "isolated_dirs.h"
#include "scripted_prompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include <memory>
#include <signal.h>

namespace {

// Each test gets its own directories over the resource folder; theme and language are global, so
// they are reset to light and English both before and after.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dirs_ = std::make_unique<IsolatedDirs>(paths::resource_dir());
        theme::set_theme("light");
        i18n::set_language("English");
    }
    void TearDown() override {
        i18n::set_language("English");
        theme::set_theme("light");
    }
    std::unique_ptr<IsolatedDirs> dirs_;
};

// Top-level menu texts in menu bar order.
QStringList menu_titles(MainWindow& w) {
    QStringList titles;
    for (QAction* a : w.menuBar()->actions())
        titles << a->text();
    return titles;
}

bool handles_enabled(QSplitter* s) {
    // Counting starts at 1 because a splitter's first handle is never shown; a splitter with one
    // widget counts as enabled.
    for (int i = 1; i < s->count(); ++i)
        if (!s->handle(i)->isEnabled())
            return false;
    return true;
}

// The entry with this text in the menu titled `menu` (searched through
// submenus too), or null.
QAction* entry(QWidget* menu_owner, const QString& text) {
    // Depth-first through submenus; the first match in action order is returned.
    for (QAction* a : menu_owner->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction* found = entry(a->menu(), text))
                return found;
    }
    return nullptr;
}

QAction* toolbar_item(MainWindow& w, const QString& text) {
    // The main toolbar is searched before the game toolbar; the navigation buttons are found by
    // their arrow glyphs.
    for (QAction* a : w.toolbar->actions() + w.game_toolbar->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

void show_active(MainWindow& w) {
    // Key events only reach the window's shortcuts once it is the active window.
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Runs `open`, which shows a modal window; `look` sees that window, which is
// then closed.
void inspect_modal(const std::function<void()>& open, const std::function<void(QWidget*)>& look) {
    bool seen = false;
    // The zero-delay timer fires inside the modal's own event loop once open() blocks; closing the
    // modal ends that loop so open() returns, and `seen` stays false if no modal ever ran.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        seen = true;
        look(modal);
        modal->close();
    });
    open();
    EXPECT_TRUE(seen);
}

// Fails the test on any style sheet Qt cannot read while it is alive.
class StyleSheetWarnings {
public:
    // The previous handler is kept in a function-local static because the handler Qt calls is a
    // static function with no object to hold it.
    StyleSheetWarnings() { previous() = qInstallMessageHandler(&StyleSheetWarnings::handle); }
    ~StyleSheetWarnings() { qInstallMessageHandler(previous()); }

private:
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // Any message mentioning a style sheet, in any case, fails the test; every other message
        // goes to the handler that was installed before.
        if (text.contains("stylesheet", Qt::CaseInsensitive))
            ADD_FAILURE_AT(__FILE__, __LINE__) << "Qt: " << text.toStdString();
        else if (previous())
            previous()(type, context, text);
    }
};

}  // namespace

TEST_F(MainWindowTest, OpensInTheSavedSchemeWithItsEntriesChecked) {
    for (const QString scheme : {"light", "dark", "classic"}) {
        layout_prefs::set_theme(scheme);
        // Declared before the window, the checker outlives it, so warnings during construction,
        // polishing and destruction all count.
        StyleSheetWarnings strict;  // every style sheet of the window and the application parses
        MainWindow w;
        w.show();
        for (QMenu* menu : w.findChildren<QMenu*>())
            menu->ensurePolished();
        QApplication::processEvents();
        EXPECT_EQ(theme::current_theme(), scheme);
        EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor(theme::get("bg"))) << scheme.toStdString();
        EXPECT_TRUE(w.scheme_actions[scheme]->isChecked());
        EXPECT_EQ(w.dark_mode_action->isChecked(), scheme == "dark");
        EXPECT_TRUE(w.toolbar->styleSheet().contains(theme::get("toolbar_bg")));
        EXPECT_TRUE(w.engine_info_box->styleSheet().contains(theme::get("panel_bg")));
        EXPECT_TRUE(qApp->styleSheet().contains(theme::get("menu_bg")));
    }
}

// Dark mode switched on from classic gives dark; switched off it gives light, not classic again.
TEST_F(MainWindowTest, DarkModeLeavesClassicForDarkAndReturnsToLight) {
    MainWindow w;
    w.switch_scheme("classic");
    w.dark_mode_action->trigger();  // checks it
    EXPECT_EQ(theme::current_theme(), "dark");
    EXPECT_EQ(layout_prefs::get_theme(), "dark");
    EXPECT_TRUE(w.scheme_actions["dark"]->isChecked());
    w.dark_mode_action->trigger();  // unchecks it
    EXPECT_EQ(theme::current_theme(), "light");
    EXPECT_FALSE(w.scheme_actions["classic"]->isChecked());
    EXPECT_TRUE(w.scheme_actions["light"]->isChecked());
}

TEST_F(MainWindowTest, MenusFollowTheLanguageAndEntriesWithoutKeyStayEnglish) {
    MainWindow w;
    EXPECT_EQ(menu_titles(w).mid(0, 6), (QStringList{"File", "Edit", "Game", "View", "Engine", "Analysis"}));
    i18n::set_language("Deutsch");
    const QStringList german = menu_titles(w);
    EXPECT_EQ(german[0], "Datei");
    EXPECT_EQ(german[1], "Bearbeiten");
    // Entries without a translation key keep their English text.
    EXPECT_EQ(german[5], "Analysis");  // no translation key
    EXPECT_EQ(w.actions["about"]->text(), i18n::tr("about"));
    EXPECT_EQ(w.actions["about"]->text(), "Uber MAROVANT...");
    EXPECT_EQ(w.actions["Previous game in PGN"]->text(), "Previous game in PGN");
    EXPECT_EQ(w.engine_info_box->toPlainText(), i18n::tr("ready"));
    i18n::set_language("English");
    EXPECT_EQ(menu_titles(w)[0], "File");
}

TEST_F(MainWindowTest, EveryWindowsEntryIsEnabled) {
    MainWindow w;
    for (const char* entry : {"new_game", "open_pgn", "save_pgn", "quit", "flip_board", "about", "setup_position",
                              "Opening reference...", "Analyze game...", "Browse database...",
                              "Browse PGN file (read-only)...", "Open...", "New...", "Rename current...",
                              "Import PGN to current...", "Merge other database in...", "Find duplicates",
                              "Set current as main", "Clear main", "Rebuild position index", "Tactics training...",
                              "Test yourself (rating test)...", MainWindow::DEMO_ENTRY, "Players...", "Compare modes..."})
        EXPECT_TRUE(w.actions.contains(entry) && w.actions[entry]->isEnabled()) << entry;
}

TEST_F(MainWindowTest, TheFlipKeyFlipsTheBoardOnce) {
    MainWindow w;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_FALSE(w.board_widget->flipped);
    // One press of F must leave the board flipped, so a shortcut firing twice would show as not
    // flipped.
    QTest::keyClick(&w, Qt::Key_F);
    EXPECT_TRUE(w.board_widget->flipped);
}

TEST_F(MainWindowTest, GlobalLockFreezesBothSplittersUntilReleased) {
    MainWindow w;
    EXPECT_TRUE(handles_enabled(w.main_splitter));
    w.global_lock_action->trigger();
    EXPECT_TRUE(layout_prefs::is_global_locked());
    // The global lock leaves the per-screen lock for "main" unset.
    EXPECT_FALSE(layout_prefs::is_screen_locked("main"));
    EXPECT_FALSE(handles_enabled(w.main_splitter));
    EXPECT_FALSE(handles_enabled(w.right_splitter));
    // A locked splitter's handles shrink to zero width and return to 4 pixels when released.
    EXPECT_EQ(w.main_splitter->handleWidth(), 0);
    w.global_lock_action->trigger();
    EXPECT_TRUE(handles_enabled(w.main_splitter));
    EXPECT_EQ(w.main_splitter->handleWidth(), 4);
}

TEST_F(MainWindowTest, SplitterLayoutIsSavedOnCloseAndRestoredByTheNextWindow) {
    QList<int> wanted;
    {
        MainWindow w;
        w.showNormal();
        w.resize(1100, 700);
        QApplication::processEvents();
        w.main_splitter->setSizes({500, 500});
        // The sizes are read back because the splitter adjusts the requested ones to the room it
        // has; both windows are resized to 1100 by 700 so the restored sizes can match.
        wanted = w.main_splitter->sizes();
        w.close();
    }
    MainWindow again;
    again.showNormal();
    again.resize(1100, 700);
    QApplication::processEvents();
    EXPECT_EQ(again.main_splitter->sizes(), wanted);
}

TEST_F(MainWindowTest, AMatchShowsEveryPanelAtItsMinimumWhateverTheStoredSizesOrADragSay) {
    FakeEngineDir engine("name Slow\ndelay 300\nline f2f3 e7e5 g2g4 d8h4\n");
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    // Runs once over stored sizes that fold three panels and once with no stored sizes.
    for (const bool stored_folded : {true, false}) {
        SCOPED_TRACE(stored_folded ? "sizes stored folded" : "no sizes stored");
        if (stored_folded) {
            // What an earlier layout stored: Engine 1, Engine 2 and Match folded to nothing.
            QSplitter earlier(Qt::Vertical);
            for (int i = 0; i < 5; ++i) earlier.addWidget(new QWidget);
            // Five panes with the middle three at zero, saved under the same key the window reads
            // for its right splitter.
            earlier.setSizes({248, 0, 0, 0, 294});
            layout_prefs::save_splitter("main", "right", &earlier);
        } else {
            paths::open_settings()->remove("split/main/right");
        }
        MainWindow w;
        w.showNormal();
        w.resize(1366, 768);
        QApplication::processEvents();
        MatchSettings match;
        match.engine1_path = match.engine2_path = engine.path();
        match.num_games = 1;
        w.run_engine_match(match);
        QApplication::processEvents();

        struct Panel {
            const char* name;
            QWidget* panel;
            PanelHeader* caption;
            QWidget* content;
            int minimum;
        };
        // Minimum content heights are 60 pixels for each engine panel and 100 for the match table.
        const Panel panels[] = {{"Engine 1", w.engine1_panel, w.engine1_header, w.engine_info_box, 60},
                                {"Engine 2", w.engine2_panel, w.engine2_header, w.engine2_info_box, 60},
                                {"Match", w.match_panel, w.match_header, w.match_table, 100}};
        auto expect_open = [&](const char* when) {
            for (const Panel& p : panels) {
                EXPECT_TRUE(p.panel->isVisible()) << p.name << " " << when;
                EXPECT_GE(p.panel->height(), p.caption->sizeHint().height() + p.minimum) << p.name << " " << when;
                EXPECT_GE(p.content->height(), p.minimum) << p.name << " " << when;
                // The content must start below its caption, not be drawn over it.
                EXPECT_GT(p.content->y(), p.caption->geometry().bottom()) << p.name << " " << when;
            }
        };
        expect_open("at the match's start");

        // The Match panel's handle dragged up as far as the mouse goes: the panels above
        // it give up room down to their minimum, never further.
        QSplitterHandle* handle = w.right_splitter->handle(w.right_splitter->indexOf(w.match_panel));
        const QPoint from = handle->rect().center();
        // The drag target lies a full splitter height above the handle, further than any panel can
        // give.
        const QPoint to(from.x(), from.y() - w.right_splitter->height());
        auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            return QMouseEvent(type, at, handle->mapToGlobal(at), button, held, Qt::NoModifier);
        };
        QMouseEvent press = mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        QMouseEvent move = mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        QMouseEvent release = mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        // Press, move and release are sent straight to the handle in that order.
        for (QMouseEvent* event : {&press, &move, &release}) QApplication::sendEvent(handle, event);
        QApplication::processEvents();
        expect_open("after the drag");
        // The notation panel also keeps at least its minimum size hint after the drag.
        EXPECT_GE(w.notation_panel->height(), w.notation_panel->minimumSizeHint().height());
        // The match is stopped before the window goes out of scope.
        w.controller->stop_match();
    }
}

TEST_F(MainWindowTest, ClosingWithAnEngineRunningLeavesNoEngineProcess) {
    MainWindow w(MAROVANT_ENGINE_BIN);
    w.controller->start_analysis();
    ASSERT_NE(w.controller->_analysis_engine(), nullptr);
    QProcess* process = w.controller->_analysis_engine()->proc;
    ASSERT_NE(process, nullptr);
    QElapsedTimer timer;
    timer.start();
    // Waits up to twenty seconds for the engine process to be running before reading its pid.
    while (process->state() != QProcess::Running && timer.elapsed() < 20000)
        QTest::qWait(20);
    const qint64 pid = process->processId();
    ASSERT_GT(pid, 0);
    w.close();
    // The engine was asked to quit and has gone (not merely orphaned).
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0);
}

TEST_F(MainWindowTest, StartsWithFileNavigationOffStopDisabledAndSidePanelsHidden) {
    MainWindow w;
    for (QAction* a : {w.prev_game_action, w.next_game_action, w.pick_game_action, w.stop_button})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    for (QAction* a : {w.prev_game_button, w.game_counter_button, w.next_game_button, w.game_nav_separator})
        EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
    // Book, second engine, match and analysis controls start hidden; notation and first engine
    // panels start shown.
    for (QWidget* panel : {w.book_panel, w.engine2_panel, w.match_panel, w.analysis_controls})
        EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(w.notation_panel->isHidden());
    EXPECT_FALSE(w.engine1_panel->isHidden());
    for (const char* checked : {"Green", "Classic", "Default", "English"}) {
        QAction* a = entry(w.menuBar(), checked);
        ASSERT_NE(a, nullptr) << checked;
        EXPECT_TRUE(a->isChecked()) << checked;
    }
    EXPECT_EQ(w.notation_header->label()->text(), "NOTATION");
    EXPECT_EQ(w.multipv_spin->value(), 3);
    EXPECT_EQ(w.move_label->text(), "MOVE: --");
    EXPECT_EQ(w.nps_label->text(), "NPS: --");
}

TEST_F(MainWindowTest, EachShortcutFiresItsActionOnce) {
    MainWindow w;
    ScriptedPrompts prompts;  // answers whatever a handler asks
    // The scripted prompts answer whatever dialog a handler opens, so every shortcut runs through
    // without blocking.
    w.set_prompts(&prompts);
    show_active(w);
    const struct {
        QKeySequence keys;
        QAction* action;
    } cases[] = {
        {QKeySequence(Qt::Key_Space), w.pause_button},
        {QKeySequence(Qt::Key_A), w.analyse_menu_action},
        {QKeySequence("Ctrl+Z"), w.actions["btn_takeback"]},
        {QKeySequence(Qt::Key_Left), toolbar_item(w, QString::fromUtf8("\u25c0"))},
        {QKeySequence(Qt::Key_Right), toolbar_item(w, QString::fromUtf8("\u25b6"))},
        {QKeySequence(Qt::Key_Home), toolbar_item(w, QString::fromUtf8("\u23ee"))},
        {QKeySequence(Qt::Key_End), toolbar_item(w, QString::fromUtf8("\u23ed"))},
        {QKeySequence("Ctrl+C"), w.copy_game_action},
        {QKeySequence("Ctrl+Shift+C"), w.copy_position_action},
        {QKeySequence("Ctrl+V"), w.paste_action},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.action, nullptr) << c.keys.toString().toStdString();
        QSignalSpy fired(c.action, &QAction::triggered);
        QTest::keySequence(&w, c.keys);
        // Each key sequence must fire its action exactly once.
        EXPECT_EQ(fired.count(), 1) << c.keys.toString().toStdString();
    }
}

TEST_F(MainWindowTest, EitherLockFreezesTheSplittersAndBothAreSaved) {
    MainWindow w;
    w.screen_lock_action->trigger();
    EXPECT_TRUE(layout_prefs::is_screen_locked("main"));
    EXPECT_FALSE(layout_prefs::is_global_locked());
    // The screen lock alone freezes the right splitter and leaves the global lock off.
    EXPECT_FALSE(handles_enabled(w.right_splitter));
    EXPECT_EQ(w.right_splitter->handleWidth(), 0);
    w.global_lock_action->trigger();
    w.screen_lock_action->trigger();
    // Releasing the screen lock while the global lock is on leaves the handles frozen.
    EXPECT_FALSE(handles_enabled(w.main_splitter));  // the global lock still holds
    // A new window reads both settings back.
    MainWindow again;
    EXPECT_TRUE(again.global_lock_action->isChecked());
    EXPECT_FALSE(again.screen_lock_action->isChecked());
    EXPECT_FALSE(handles_enabled(again.main_splitter));
}

TEST_F(MainWindowTest, ALockedLayoutIsStillSavedOnClose) {
    layout_prefs::set_global_locked(true);
    {
        MainWindow w;
        w.show();
        w.close();
    }
    auto store = paths::open_settings();
    // Geometry, window state and both splitters are written on close even with the layout locked.
    for (const char* key : {"win/main/geometry", "win/main/state", "split/main/main", "split/main/right"})
        EXPECT_TRUE(store->contains(key)) << key;
}

TEST_F(MainWindowTest, SchemeSwitchRecoloursPanelsStatusBarAndSplitters) {
    MainWindow w;
    w.scheme_actions["dark"]->trigger();
    EXPECT_EQ(layout_prefs::get_theme(), "dark");
    // Picking dark from the scheme entries also checks the dark mode entry.
    EXPECT_TRUE(w.dark_mode_action->isChecked());
    EXPECT_TRUE(w.notation_header->label()->styleSheet().contains(theme::get("section")));
    EXPECT_TRUE(w.eval_label->styleSheet().contains(theme::get("text_dim")));
    EXPECT_TRUE(w.statusBar()->styleSheet().contains(theme::get("panel_bg")));
    EXPECT_TRUE(w.right_splitter->styleSheet().contains(theme::get("border")));
    EXPECT_TRUE(w.engine2_info_box->styleSheet().contains(theme::get("green")));
    EXPECT_EQ(qApp->palette().color(QPalette::Base), QColor(theme::get("panel_bg")));
}

TEST_F(MainWindowTest, BoardBackgroundTakesItsFixedColourWhateverTheScheme) {
    layout_prefs::set_theme("dark");
    MainWindow w;
    entry(w.menuBar(), "Black")->trigger();
    // The board background is fixed per choice: Black gives #1a1a1a and Default #e8edf2, even in
    // the dark scheme.
    EXPECT_TRUE(w.board_container->styleSheet().contains("#1a1a1a"));
    entry(w.menuBar(), "Default")->trigger();
    EXPECT_TRUE(w.board_container->styleSheet().contains("#e8edf2"));
    EXPECT_TRUE(entry(w.menuBar(), "Default")->isChecked());
    // Only one background entry is checked at a time.
    EXPECT_FALSE(entry(w.menuBar(), "Black")->isChecked());
}

TEST_F(MainWindowTest, FigurineSwitchIsSavedAndRedrawsTheNotation) {
    MainWindow w;
    w.move_list->add_move("Nf3");
    const QString knight = QString::fromUtf8("\u2658");
    // With letters the move reads Nf3; with figurines the knight glyph appears in the notation.
    EXPECT_FALSE(w.move_list->toHtml().contains(knight));
    w.figurine_action->trigger();
    EXPECT_TRUE(layout_prefs::get_figurines());
    EXPECT_TRUE(w.move_list->toHtml().contains(knight));
    w.figurine_action->trigger();
    EXPECT_FALSE(layout_prefs::get_figurines());
    set_figurines(false);
}

TEST_F(MainWindowTest, AWindowDestroyedBeforeALanguageChangeIsLeftAlone) {
    MainWindow kept;
    { MainWindow gone; }
    // The language change must still reach the live window after another window was destroyed.
    i18n::set_language("Deutsch");
    EXPECT_EQ(kept.menuBar()->actions()[0]->text(), "Datei");
}

TEST_F(MainWindowTest, StepsAndJumpsStayInsideTheRecord) {
    MainWindow w;
    GameController& c = *w.controller;
    ASSERT_EQ(c.load_opening_line({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"}), 6);
    QAction* first = toolbar_item(w, QString::fromUtf8("\u23ee"));
    QAction* back = toolbar_item(w, QString::fromUtf8("\u25c0"));
    QAction* forward = toolbar_item(w, QString::fromUtf8("\u25b6"));
    QAction* last = toolbar_item(w, QString::fromUtf8("\u23ed"));
    const struct {
        QAction* press;
        int ply;
    } steps[] = {{first, 0}, {back, 0}, {forward, 1}, {forward, 2}, {last, 6}, {forward, 6}, {back, 5}};
    for (const auto& s : steps) {
        s.press->trigger();
        EXPECT_EQ(c.record_ply(), s.ply) << s.press->text().toStdString();
        // The board's move stack and the notation's current ply must follow the record ply at
        // every step.
        EXPECT_EQ(static_cast<int>(c.board().move_stack().size()), s.ply);
        EXPECT_EQ(w.move_list->current_ply, s.ply);
    }
    // Stepping never shortens the record.
    EXPECT_EQ(c.move_history().size(), 6);
}

TEST_F(MainWindowTest, StepsFromAPlayedOnPositionCountTheMovesBeforeIt) {
    MainWindow w;  // no engine: the game cannot start, the record stays
    ScriptedPrompts prompts;
    w.set_prompts(&prompts);
    GameController& c = *w.controller;
    ASSERT_EQ(c.load_opening_line({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"}), 6);
    w.navigate_to_ply(4);
    // With no engine the game fails to start and the record is cut at ply 4.
    c.play_from_here(NewGameSettings{});
    ASSERT_FALSE(c.game_active());
    EXPECT_EQ(prompts.last_box(), "Engine|Failed to start engine!");
    ASSERT_EQ(c.move_history().size(), 4);
    ASSERT_EQ(c.record_ply(), 4);
    toolbar_item(w, QString::fromUtf8("\u25c0"))->trigger();
    // Back steps from 4 to 3 while the record keeps its four moves.
    EXPECT_EQ(c.record_ply(), 3);
    EXPECT_EQ(c.move_history().size(), 4);
}

TEST_F(MainWindowTest, NavigationWaitsWhileAGameHasMoves) {
    FakeEngineDir engine("name Scripted\n");
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    MainWindow w(engine.path());
    GameController& c = *w.controller;
    ASSERT_EQ(c.load_opening_line({"e2e4", "e7e5"}), 2);
    c.play_from_here(NewGameSettings{});  // a game with two recorded moves
    ASSERT_TRUE(c.game_active());
    w.navigate_to_ply(0);
    // While a game with moves is active, navigation is ignored and the record stays at ply 2.
    EXPECT_EQ(c.record_ply(), 2);
    c.stop_game();
}

namespace {

class RefusingDesktop : public DesktopShell {
public:
    QStringList asked;
    // Records each path asked for and reports failure through the callback.
    void open_file(const QString& path, Done done) override {
        asked << path;
        done(false);
    }
    void show_in_folder(const QString&, Done done) override { done(false); }
};

}  // namespace

TEST_F(MainWindowTest, HelpEntriesShowTheirWindows) {
    MainWindow w;
    ScriptedPrompts prompts;
    RefusingDesktop desktop;
    w.set_prompts(&prompts);
    w.set_desktop(&desktop);

    // With no manual file in the install folder the entry reports it missing.
    w.actions["User Manual"]->trigger();
    EXPECT_EQ(prompts.last_box(),
              "Manual not found|The user manual could not be located in the install folder.");

    // A manual no viewer takes is reported the same way.
    QFile manual(QDir(paths::app_dir()).filePath("MAROVANT_MANUAL.md"));
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    manual.close();
    prompts.shown.clear();
    w.actions["User Manual"]->trigger();
    EXPECT_EQ(desktop.asked, QStringList{manual.fileName()});
    EXPECT_TRUE(prompts.last_box().startsWith("Manual not found|"));

    QString reference;
    inspect_modal([&] { w.actions["Analysis Quick Reference"]->trigger(); }, [&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Analysis \u2014 Quick Reference"));
        EXPECT_GE(dialog->minimumWidth(), 720);
        EXPECT_GE(dialog->minimumHeight(), 600);
        auto* browser = dialog->findChild<QTextBrowser*>();
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(browser->openExternalLinks());
        EXPECT_TRUE(browser->toPlainText().contains(QString::fromUtf8("Game Strength Analysis \u2014 Quick Reference")));
        reference = browser->toPlainText();
    });
    // Every entry the reference sends the user to is a working entry of the menus.
    for (const QString entry : {"Analyze game...", "Import PGN to current...", "Browse database...", "Players...",
                                "Compare modes...", MainWindow::DEMO_ENTRY, "User Manual"}) {
        ASSERT_TRUE(w.actions.contains(entry)) << entry.toStdString();
        EXPECT_TRUE(w.actions[entry]->isEnabled()) << entry.toStdString();
        QString shown = entry;
        // The reference writes menu entries with a single ellipsis character instead of three
        // dots.
        shown.replace("...", QString::fromUtf8("\u2026"));
        EXPECT_TRUE(reference.contains(shown)) << entry.toStdString();
    }
    const std::pair<const char*, const char*> boxes[] = {{"about_pst", "About Linear PST Tables"},
                                                         {"about", "About MAROVANT"}};
    for (const auto& [key, title] : boxes) {
        inspect_modal([&] { w.actions[key]->trigger(); }, [&](QWidget* box) {
            EXPECT_EQ(box->windowTitle(), title);
            ASSERT_NE(qobject_cast<QMessageBox*>(box), nullptr);
        });
    }
}

TEST_F(MainWindowTest, EveryToolbarActionIsVisibleAt1366PixelsInEveryLanguageAndScheme) {
    MainWindow w;
    ScriptedPrompts prompts;
    w.set_prompts(&prompts);
    // A three-game PGN makes the game toolbar, with its game navigation, visible.
    ASSERT_TRUE(w.controller->load_pgn(MAROVANT_FIXTURES "/three_games.pgn"));
    w.update_game_navigation();
    w.show();
    ASSERT_TRUE(w.game_toolbar->isVisible());
    for (const auto& [scheme, scheme_name] : theme::theme_names()) {
        w.switch_scheme(scheme);
        for (const char* language : i18n::LANGUAGES) {
            i18n::set_language(language);
            QCoreApplication::processEvents();
            // The offscreen screen is narrower than 1366 pixels: each row's full length is measured.
            for (QToolBar* bar : {w.toolbar, w.game_toolbar})
                EXPECT_LE(bar->sizeHint().width(), 1366) << scheme.toStdString() << " / " << language;
            // Pause and Resume take the same room: the buttons after it stay put.
            QWidget* flip = w.toolbar->widgetForAction(w.toolbar->actions().last());
            const QRect before = flip->geometry();
            w.pause_button->setText(i18n::tr("btn_resume"));
            w.toolbar->layout()->activate();
            EXPECT_EQ(flip->geometry(), before) << language;
            w.pause_button->setText(i18n::tr("btn_pause"));
        }
    }
}

TEST_F(MainWindowTest, TheBookPanelOpensTallEnoughForItsTextAndKeepsItUnderItsCaption) {
    MainWindow w;
    w.resize(1366, 768);
    w.show();
    w.on_toggle_book();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.book_panel->isVisible());
    // At least 150 pixels even on the 800 by 600 offscreen screen.
    EXPECT_GE(w.book_widget->height(), 150);  // the offscreen screen is 800 x 600
    // Dragged as small as it goes, the text area stays below the caption, never empty.
    QList<int> sizes = w.right_splitter->sizes();
    // The book panel is asked for zero height; its text must still keep 100 pixels right under the
    // caption.
    sizes[w.right_splitter->indexOf(w.book_panel)] = 0;
    w.right_splitter->setSizes(sizes);
    QCoreApplication::processEvents();
    EXPECT_GE(w.book_widget->height(), 100);
    EXPECT_EQ(w.book_widget->y(), w.book_header->geometry().bottom() + 1);
    // Dragged as large as it goes, the caption keeps its height on top of the text, and
    // the room the text cannot use goes to the other panels.
    sizes = w.right_splitter->sizes();
    // The whole height goes to the book panel; the caption keeps its hinted height and the panel
    // is exactly caption plus text.
    const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
    for (int& size : sizes) size = 0;
    sizes[w.right_splitter->indexOf(w.book_panel)] = total;
    w.right_splitter->setSizes(sizes);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.book_header->height(), w.book_header->sizeHint().height());
    EXPECT_EQ(w.book_widget->y(), w.book_header->geometry().bottom() + 1);
    EXPECT_EQ(w.book_panel->height(), w.book_header->height() + w.book_widget->height());
}
