#pragma once
// Where the GUI's files lie: the program's own folder, the shipped resources
// and the per-user data folder. Every unit asks here, so one test hook can
// point them all (and the settings store) at a scratch folder.
#include <QProcessEnvironment>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

namespace paths {

// True when the program runs from an installation rather than a build tree.
bool is_frozen();
// The executable's folder.
QString app_dir();
// The folder the shipped resources lie below (data files under "chess_gui").
QString resource_dir();
// The folder that holds the GUI's sources (chess_gui/, tests/): the source
// tree of a build tree; in an installation, the resource folder.
QString source_dir();
// The per-user data folder, created with its parents on every call.
QString data_dir();
// The per-user cache folder (scratch databases), created on every call.
QString cache_dir();

// The user data folder the environment names: "MAROVANT" inside
// $LOCALAPPDATA when set, else inside the XDG data home ($XDG_DATA_HOME, or
// ~/.local/share), else inside the current folder.
QString data_dir_for(const QProcessEnvironment& env);

// The environment an engine starts in: the GUI's own, with the data folder as the
// folder our engine writes its UCI log into (other engines pay it no heed).
QProcessEnvironment engine_environment();

// A path made absolute and cleaned ("a/../b" -> "b"); symlinks are kept, so
// two spellings of one file compare equal as texts.
QString absolute(const QString& path);

// The per-user settings store (organisation "MAROVANT", application
// "marovant"). Callers open it for one operation and let it go, so every
// value is written at once.
std::unique_ptr<QSettings> open_settings();
// A stored list: a single text reads as a one-entry list, empty entries are
// dropped.
QStringList settings_list(const QSettings& store, const QString& key);

// The entries of a path list that are not `path` once made absolute.
QStringList without_path(const QStringList& list, const QString& path);

// Test hook: from now on every directory lies below `root` (app/, data/,
// cache/, resources/, source/), and the settings store is an INI file below
// root/config. `resources`, when given, is used as the resource folder
// instead (tests of the shipped data). The environment variable
// MAROVANT_TEST_ROOT has the same effect for a whole program run.
void set_test_root(const QString& root, const QString& resources = QString());

}  // namespace paths
