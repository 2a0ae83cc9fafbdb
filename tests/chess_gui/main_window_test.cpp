// The main window as a whole: construction in each scheme, the scheme and
// lock switches, languages, the flip shortcut, layout kept in the settings
// store, and closing with an engine running.
#include "chess_gui/board_widget.h"
#include "chess_gui/game_controller.h"
#include "chess_gui/i18n.h"
#include "chess_gui/layout_prefs.h"
#include "chess_gui/main_window.h"
#include "chess_gui/theme.h"
#include "chess_gui/uci_engine.h"
#include "isolated_dirs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QProcess>
#include <QSplitterHandle>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>
#include <signal.h>

namespace {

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

QStringList menu_titles(MainWindow& w) {
    QStringList titles;
    for (QAction* a : w.menuBar()->actions())
        titles << a->text();
    return titles;
}

bool handles_enabled(QSplitter* s) {
    for (int i = 1; i < s->count(); ++i)
        if (!s->handle(i)->isEnabled())
            return false;
    return true;
}

}  // namespace

TEST_F(MainWindowTest, OpensInTheSavedSchemeWithItsEntriesChecked) {
    for (const QString scheme : {"light", "dark", "classic"}) {
        layout_prefs::set_theme(scheme);
        MainWindow w;
        EXPECT_EQ(theme::current_theme(), scheme);
        EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor(theme::get("bg"))) << scheme.toStdString();
        EXPECT_TRUE(w.scheme_actions[scheme]->isChecked());
        EXPECT_EQ(w.dark_mode_action->isChecked(), scheme == "dark");
        EXPECT_TRUE(w.toolbar->styleSheet().contains(theme::get("toolbar_bg")));
        EXPECT_TRUE(w.engine_info_box->styleSheet().contains(theme::get("panel_bg")));
        EXPECT_TRUE(qApp->styleSheet().contains(theme::get("menu_bg")));
    }
}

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
    EXPECT_EQ(menu_titles(w).mid(0, 5), (QStringList{"File", "Game", "View", "Engine", "Analysis"}));
    i18n::set_language("Deutsch");
    const QStringList german = menu_titles(w);
    EXPECT_EQ(german[0], "Datei");
    EXPECT_EQ(german[4], "Analysis");  // no translation key
    EXPECT_EQ(w.actions["about"]->text(), i18n::tr("about"));
    EXPECT_EQ(w.actions["about"]->text(), "Uber MAROVANT...");
    EXPECT_EQ(w.actions["Previous game in PGN"]->text(), "Previous game in PGN");
    EXPECT_EQ(w.engine_info_box->toPlainText(), i18n::tr("ready"));
    i18n::set_language("English");
    EXPECT_EQ(menu_titles(w)[0], "File");
}

TEST_F(MainWindowTest, EntriesOfAbsentWindowsArePresentButDisabled) {
    MainWindow w;
    for (const char* entry : {"Analyze game...", "Browse database...", "Players...", "Tactics training...",
                              "setup_position", "engine_match", "tournament", "Opening reference..."}) {
        ASSERT_TRUE(w.actions.contains(entry)) << entry;
        EXPECT_FALSE(w.actions[entry]->isEnabled()) << entry;
    }
    for (const char* entry : {"new_game", "open_pgn", "save_pgn", "quit", "flip_board", "about"})
        EXPECT_TRUE(w.actions[entry]->isEnabled()) << entry;
}

TEST_F(MainWindowTest, TheFlipKeyFlipsTheBoardOnce) {
    MainWindow w;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_FALSE(w.board_widget->flipped);
    QTest::keyClick(&w, Qt::Key_F);
    EXPECT_TRUE(w.board_widget->flipped);
}

TEST_F(MainWindowTest, GlobalLockFreezesBothSplittersUntilReleased) {
    MainWindow w;
    EXPECT_TRUE(handles_enabled(w.main_splitter));
    w.global_lock_action->trigger();
    EXPECT_TRUE(layout_prefs::is_global_locked());
    EXPECT_FALSE(layout_prefs::is_screen_locked("main"));
    EXPECT_FALSE(handles_enabled(w.main_splitter));
    EXPECT_FALSE(handles_enabled(w.right_splitter));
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
        wanted = w.main_splitter->sizes();
        w.close();
    }
    MainWindow again;
    again.showNormal();
    again.resize(1100, 700);
    QApplication::processEvents();
    EXPECT_EQ(again.main_splitter->sizes(), wanted);
}

TEST_F(MainWindowTest, ClosingWithAnEngineRunningLeavesNoEngineProcess) {
    MainWindow w(MAROVANT_ENGINE_BIN);
    w.controller->start_analysis();
    ASSERT_NE(w.controller->_analysis_engine, nullptr);
    QProcess* process = w.controller->_analysis_engine->proc;
    ASSERT_NE(process, nullptr);
    QElapsedTimer timer;
    timer.start();
    while (process->state() != QProcess::Running && timer.elapsed() < 5000)
        QTest::qWait(20);
    const qint64 pid = process->processId();
    ASSERT_GT(pid, 0);
    w.close();
    // The engine was asked to quit and has gone (not merely orphaned).
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0);
}
