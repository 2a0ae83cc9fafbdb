// Directories, the settings store, the engine registry and the database manager.
#include "chess_gui/db_manager.h"
#include "chess_gui/engine_registry.h"
#include "chess_gui/layout_prefs.h"
#include "chess_gui/paths.h"
#include "isolated_dirs.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QSplitter>

#include <gtest/gtest.h>

namespace {

// Builds the environment from an empty QProcessEnvironment, not the process's own, so data_dir_for
// sees only the variables a case lists. A pair with an empty value is still inserted, as a
// variable that is set but empty.
QProcessEnvironment env_of(std::initializer_list<std::pair<const char*, const char*>> vars) {
    QProcessEnvironment env;
    for (const auto& [name, value] : vars)
        env.insert(name, value);
    return env;
}

}  // namespace

// The cases drop one source at a time: LOCALAPPDATA wins over XDG_DATA_HOME, which wins over HOME
// plus ".local/share". The third case sets the first two to empty text and still expects the HOME
// path, so an empty variable counts as not set. With no variables at all, the folder goes below
// the current directory.
TEST(UserDataDir, FollowsLocalAppDataThenXdgThenHomeThenCurrentFolder) {
    const QString here = QDir::currentPath();
    struct Case {
        QProcessEnvironment env;
        QString expected;
    } cases[] = {
        {env_of({{"LOCALAPPDATA", "/x/app"}, {"XDG_DATA_HOME", "/x/xdg"}, {"HOME", "/x/home"}}),
         "/x/app/MAROVANT"},
        {env_of({{"XDG_DATA_HOME", "/x/xdg"}, {"HOME", "/x/home"}}), "/x/xdg/MAROVANT"},
        {env_of({{"LOCALAPPDATA", ""}, {"XDG_DATA_HOME", ""}, {"HOME", "/x/home"}}),
         "/x/home/.local/share/MAROVANT"},
        {env_of({}), here + "/MAROVANT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths::data_dir_for(c.env), c.expected);
}

// IsolatedDirs redirects every directory and the settings store below its scratch root. The root
// is passed through paths::absolute so the prefix test compares the same cleaned form the paths
// functions return.
TEST(TestRoot, PointsEveryDirectoryAndTheStoreBelowTheScratchFolder) {
    IsolatedDirs dirs;
    const QString root = paths::absolute(dirs.root());
    // The prefix includes the trailing "/", so a sibling folder whose name merely starts with the
    // root's name would fail. Each folder must also exist on disk.
    for (const QString& dir : {paths::app_dir(), paths::data_dir(), paths::cache_dir(), paths::resource_dir()}) {
        EXPECT_TRUE(dir.startsWith(root + "/")) << dir.toStdString();
        EXPECT_TRUE(QFileInfo(dir).isDir()) << dir.toStdString();
    }
    EXPECT_TRUE(paths::open_settings()->fileName().startsWith(root + "/config/"));

    // The data folder is created anew, parents included, at every call.
    QDir(paths::data_dir()).removeRecursively();
    EXPECT_TRUE(QFileInfo(paths::data_dir()).isDir());

    // A second IsolatedDirs, given a folder, makes resource_dir that exact folder rather than one
    // below its own root.
    IsolatedDirs with_resources(root + "/shipped");
    EXPECT_EQ(paths::resource_dir(), root + "/shipped");
}

TEST(Paths, ATestRunIsABuildTreeRun) {
    EXPECT_FALSE(paths::is_frozen());
}

// ".." removes the folder before it and "." is dropped, so "/a/b/../c/./d" gives "/a/c/d". A
// relative path is joined to the current directory.
TEST(Paths, AbsoluteCleansWithoutResolvingLinks) {
    EXPECT_EQ(paths::absolute("/a/b/../c/./d"), "/a/c/d");
    EXPECT_EQ(paths::absolute("rel/x"), QDir::currentPath() + "/rel/x");
}

// The values are written through one store, which is dropped at the end of the block. They are
// read back through a second store.
TEST(SettingsList, SingleTextCountsAsOneEntryAndEmptiesAreDropped) {
    IsolatedDirs dirs;
    {
        auto store = paths::open_settings();
        store->setValue("t/single", QStringList{"one"});
        // A plain string rather than a list, which settings_list still returns as a one-entry
        // list.
        store->setValue("t/text", "plain");
        store->setValue("t/gaps", QStringList{"a", "", "b", ""});
    }
    auto store = paths::open_settings();
    EXPECT_EQ(paths::settings_list(*store, "t/single"), QStringList{"one"});
    EXPECT_EQ(paths::settings_list(*store, "t/text"), QStringList{"plain"});
    EXPECT_EQ(paths::settings_list(*store, "t/gaps"), (QStringList{"a", "b"}));
    EXPECT_TRUE(paths::settings_list(*store, "t/absent").isEmpty());
}

// With nothing stored, each getter returns its default: "light", false, or the default passed to
// get_int.
TEST(LayoutPrefs, PlainValuesRoundTripWithTheirDefaults) {
    IsolatedDirs dirs;
    EXPECT_EQ(layout_prefs::get_theme(), "light");
    EXPECT_FALSE(layout_prefs::get_figurines());
    EXPECT_EQ(layout_prefs::get_int("database_view", "col_count", 7), 7);

    layout_prefs::set_theme("no-such-scheme");  // stored unchanged
    layout_prefs::set_figurines(true);
    layout_prefs::save_int("database_view", "col_w_3", 120);
    EXPECT_EQ(layout_prefs::get_theme(), "no-such-scheme");
    EXPECT_TRUE(layout_prefs::get_figurines());
    EXPECT_EQ(layout_prefs::get_int("database_view", "col_w_3", 0), 120);
    // save_int stores under "int/<screen>/<key>", readable straight from the store.
    EXPECT_EQ(paths::open_settings()->value("int/database_view/col_w_3").toInt(), 120);

    // Text that is not a number makes get_int fall back to the default it was given.
    paths::open_settings()->setValue("int/database_view/col_count", "abc");
    EXPECT_EQ(layout_prefs::get_int("database_view", "col_count", 9), 9);
}

// The lock in effect is the global lock or the screen's own lock. They are stored under
// "lock/global" and "lock/<screen>".
TEST(LayoutPrefs, EffectiveLockIsGlobalOrScreen) {
    IsolatedDirs dirs;
    EXPECT_FALSE(layout_prefs::effective_locked("main"));
    layout_prefs::set_screen_locked("game_view", true);
    EXPECT_TRUE(layout_prefs::effective_locked("game_view"));
    EXPECT_FALSE(layout_prefs::effective_locked("main"));
    layout_prefs::set_global_locked(true);
    EXPECT_TRUE(layout_prefs::effective_locked("main"));
    EXPECT_TRUE(paths::open_settings()->value("lock/global").toBool());
    EXPECT_TRUE(paths::open_settings()->value("lock/game_view").toBool());
}

TEST(LayoutPrefs, SplitterLockHidesAndDisablesHandles) {
    QSplitter splitter;
    for (int i = 0; i < 3; ++i)
        splitter.addWidget(new QLabel("pane"));
    layout_prefs::apply_splitter_lock(&splitter, true);
    EXPECT_EQ(splitter.handleWidth(), 0);
    // The loop starts at 1 because a QSplitter's first handle is always hidden.
    for (int i = 1; i < splitter.count(); ++i)
        EXPECT_FALSE(splitter.handle(i)->isEnabled());
    layout_prefs::apply_splitter_lock(&splitter, false);
    EXPECT_EQ(splitter.handleWidth(), 4);
    for (int i = 1; i < splitter.count(); ++i)
        EXPECT_TRUE(splitter.handle(i)->isEnabled());
}

// Restoring with nothing saved returns false. The second splitter has the same pane count and
// size, so its restored state must equal the saved one byte for byte.
TEST(LayoutPrefs, SplitterStateRoundTrips) {
    IsolatedDirs dirs;
    QSplitter splitter;
    splitter.addWidget(new QLabel("a"));
    splitter.addWidget(new QLabel("b"));
    splitter.resize(400, 100);
    EXPECT_FALSE(layout_prefs::restore_splitter("main", "right", &splitter));
    splitter.setSizes({300, 100});
    layout_prefs::save_splitter("main", "right", &splitter);
    EXPECT_TRUE(paths::open_settings()->contains("split/main/right"));

    QSplitter other;
    other.addWidget(new QLabel("a"));
    other.addWidget(new QLabel("b"));
    other.resize(400, 100);
    EXPECT_TRUE(layout_prefs::restore_splitter("main", "right", &other));
    EXPECT_EQ(other.saveState(), splitter.saveState());
}

// A window restored with nothing saved opens maximized unless the third argument is false. Those
// windows live in a block so the saves below start clean.
TEST(LayoutPrefs, WindowsOpenMaximizedUntilLeftUnmaximized) {
    IsolatedDirs dirs;
    {
        QMainWindow fresh;
        layout_prefs::restore_window("main", &fresh);
        EXPECT_TRUE(fresh.windowState() & Qt::WindowMaximized);
        QMainWindow kept_small;
        layout_prefs::restore_window("main", &kept_small, false);
        EXPECT_FALSE(kept_small.windowState() & Qt::WindowMaximized);
    }
    QMainWindow window;
    window.resize(500, 300);
    // The window was never shown or maximized, so "maximized" is stored as false and the next
    // restore leaves the window unmaximized.
    layout_prefs::save_window("main", &window);
    auto store = paths::open_settings();
    EXPECT_TRUE(store->contains("win/main/geometry"));
    EXPECT_TRUE(store->contains("win/main/state"));
    EXPECT_FALSE(store->value("win/main/maximized").toBool());

    QMainWindow next_run;
    layout_prefs::restore_window("main", &next_run);
    EXPECT_FALSE(next_run.windowState() & Qt::WindowMaximized);

    // Only main windows carry a tool bar and dock state.
    QWidget plain;
    layout_prefs::save_window("compare_view", &plain);
    EXPECT_TRUE(store->contains("win/compare_view/geometry"));
    EXPECT_FALSE(paths::open_settings()->contains("win/compare_view/state"));
}

// "engines/alpha" is stored absolute, below the current directory. Registering it again through
// "../" counts as the same path and moves it behind "/opt/beta".
TEST(EngineRegistry, PathsAreAbsoluteAndReRegisteringMovesToTheEnd) {
    IsolatedDirs dirs;
    EXPECT_TRUE(engine_registry::list_engines().isEmpty());
    const QString here = QDir::currentPath();
    engine_registry::register_engine("engines/alpha");
    engine_registry::register_engine("/opt/beta");
    engine_registry::register_engine(here + "/engines/../engines/alpha");
    EXPECT_EQ(engine_registry::list_engines(), (QStringList{"/opt/beta", here + "/engines/alpha"}));

    // Unregistering cleans the path first, so "/opt/./beta" removes "/opt/beta". An unknown path
    // changes nothing.
    engine_registry::unregister("/opt/./beta");
    EXPECT_EQ(engine_registry::list_engines(), QStringList{here + "/engines/alpha"});
    engine_registry::unregister("/opt/never-registered");
    EXPECT_EQ(engine_registry::list_engines(), QStringList{here + "/engines/alpha"});
}

// Three DbManager objects in turn stand for three runs sharing one settings store. Pinning a main
// database changes only the next run's start. Once the main is cleared, the third run takes the
// current database last set, from the first run.
TEST(DbManager, CurrentIsFixedForTheRunAndTheNextRunPrefersThePinnedDatabase) {
    IsolatedDirs dirs;
    const QString fallback = db_manager::default_database_path();
    EXPECT_EQ(fallback, paths::data_dir() + "/analysis.db");
    {
        db_manager::DbManager run;
        EXPECT_EQ(run.current(), fallback);
        run.set_main("/dbs/pinned.db");
        EXPECT_EQ(run.current(), fallback);  // the cache wins within a run
        EXPECT_EQ(run.main(), std::optional<QString>("/dbs/pinned.db"));
        run.set_current("/dbs/other.db");
        EXPECT_EQ(run.current(), "/dbs/other.db");
    }
    {
        db_manager::DbManager next_run;
        EXPECT_EQ(next_run.current(), "/dbs/pinned.db");
        next_run.clear_main();
        EXPECT_FALSE(next_run.main());
    }
    db_manager::DbManager third_run;
    EXPECT_EQ(third_run.current(), "/dbs/other.db");  // the last used one
}

// The second set_current cleans to the same path, so no signal is sent. The recent list keeps
// "/dbs/b.db" first, which shows the ignored call did not move "/dbs/a.db" to the front either.
TEST(DbManager, SetCurrentOnTheCurrentPathDoesNothing) {
    IsolatedDirs dirs;
    db_manager::DbManager manager;
    QSignalSpy changed(&manager, &db_manager::DbManager::current_changed);
    manager.set_current("/dbs/a.db");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "/dbs/a.db");
    manager.add_recent("/dbs/b.db");
    manager.set_current("/dbs/../dbs/a.db");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(manager.recent(), (QStringList{"/dbs/b.db", "/dbs/a.db"}));
}

// Eleven databases, 0 to 10, each become current in turn. The list keeps the ten newest, newest
// first, so "/dbs/0.db" falls off.
TEST(DbManager, RecentKeepsTheTenNewestWithoutDuplicates) {
    IsolatedDirs dirs;
    db_manager::DbManager manager;
    for (int i = 0; i < 11; ++i)
        manager.set_current(QStringLiteral("/dbs/%1.db").arg(i));
    QStringList expected;
    for (int i = 10; i >= 1; --i)
        expected << QStringLiteral("/dbs/%1.db").arg(i);
    EXPECT_EQ(manager.recent(), expected);

    // Adding a path already listed moves it to the front without a second copy.
    manager.add_recent("/dbs/5.db");
    EXPECT_EQ(manager.recent().first(), "/dbs/5.db");
    EXPECT_EQ(manager.recent().count("/dbs/5.db"), 1);
    // remove_recent cleans the path, so "/dbs/./5.db" removes "/dbs/5.db".
    manager.remove_recent("/dbs/./5.db");
    EXPECT_FALSE(manager.recent().contains("/dbs/5.db"));
    // Gone files stay listed until removed.
    EXPECT_TRUE(manager.recent().contains("/dbs/10.db"));
}

// The picker's folder is the main database's folder if one is pinned, else the current database's
// folder, else the default database's folder.
TEST(DbManager, PickerStartsInTheFirstFolderKnown) {
    IsolatedDirs dirs;
    db_manager::DbManager manager;
    EXPECT_EQ(manager.starting_dir_for_picker(), paths::data_dir());  // default path's folder
    manager.set_current("/work/dbs/current.db");
    EXPECT_EQ(manager.starting_dir_for_picker(), "/work/dbs");
    manager.set_main("/pinned/main.db");
    EXPECT_EQ(manager.starting_dir_for_picker(), "/pinned");
}

// instance returns the same object on every call.
TEST(DbManager, OneInstanceForTheProgram) {
    EXPECT_EQ(&db_manager::instance(), &db_manager::instance());
}
