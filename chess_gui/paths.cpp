/*
 * Every folder function consults test_root, whose first use reads MAROVANT_TEST_ROOT. When a test
 * root is active, folders lie below it and are created on demand. Otherwise they come from the
 * executable's folder and the environment. The settings location is redirected inside test_root,
 * and QSettings::setPath affects only stores created afterwards, so the hook has to run before any
 * store is opened.
 */
#include "chess_gui/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace paths {
namespace {

struct TestRoot {
    bool active = false;
    QString root;
    QString resources;
};

// Both the native and the INI user-scope paths point at root/config, so the store lands there
// whichever format it uses.
void apply_settings_location(const QString& root) {
    const QString config = root + "/config";
    QDir().mkpath(config);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
}

TestRoot& test_root() {
    // The environment hook is applied on first use, before any unit has
    // opened the settings store.
    static TestRoot state = [] {
        TestRoot t;
        const QString env = qEnvironmentVariable("MAROVANT_TEST_ROOT");
        if (!env.isEmpty()) {
            t.active = true;
            t.root = absolute(env);
            apply_settings_location(t.root);
        }
        return t;
    }();
    return state;
}

// Without a QCoreApplication, this falls back to the current working folder.
QString executable_dir() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return absolute(QStringLiteral("."));
}

// The result of mkpath is ignored: the path is returned even when it could not be created.
QString created(const QString& dir) {
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

bool is_frozen() {
    // A build tree's bin/ folder sits beside the build's CMake cache.
    return !QFileInfo::exists(executable_dir() + "/../CMakeCache.txt");
}

QString app_dir() {
    const TestRoot& t = test_root();
    return t.active ? created(t.root + "/app") : executable_dir();
}

QString resource_dir() {
    const TestRoot& t = test_root();
    if (!t.active)
        return executable_dir();
    // Resources given to set_test_root are returned as they stand, without being created.
    return t.resources.isEmpty() ? created(t.root + "/resources") : t.resources;
}

QString source_dir() {
    const TestRoot& t = test_root();
    if (t.active)
        return t.root + "/source";
    // MAROVANT_SOURCE_TREE is a text fixed when the program is compiled.
    return is_frozen() ? resource_dir() : QStringLiteral(MAROVANT_SOURCE_TREE);
}

// With only HOME=/home/u set this gives /home/u/.local/share/MAROVANT. With nothing set it gives
// MAROVANT below the current folder.
QString data_dir_for(const QProcessEnvironment& env) {
    QString base = env.value("LOCALAPPDATA");
    if (base.isEmpty())
        base = env.value("XDG_DATA_HOME");
    if (base.isEmpty() && !env.value("HOME").isEmpty())
        base = env.value("HOME") + "/.local/share";
    if (base.isEmpty())
        base = ".";
    return absolute(base + "/MAROVANT");
}

QString data_dir() {
    const TestRoot& t = test_root();
    return created(t.active ? t.root + "/data"
                            : data_dir_for(QProcessEnvironment::systemEnvironment()));
}

QProcessEnvironment engine_environment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MAROVANT_UCI_LOG_DIR"), data_dir());
    return env;
}

QString cache_dir() {
    const TestRoot& t = test_root();
    if (t.active)
        return created(t.root + "/cache");
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString base = env.value("XDG_CACHE_HOME");
    // Same fallback order as the data folder, but from XDG_CACHE_HOME, then $HOME/.cache, then
    // ".".
    if (base.isEmpty())
        base = env.value("HOME").isEmpty() ? QStringLiteral(".") : env.value("HOME") + "/.cache";
    return created(absolute(base + "/MAROVANT"));
}

QString absolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Both sides are made absolute, so "a/../b/x.pgn" is removed by the path "b/x.pgn".
QStringList without_path(const QStringList& list, const QString& path) {
    const QString target = absolute(path);
    QStringList kept;
    for (const QString& entry : list)
        if (absolute(entry) != target)
            kept << entry;
    return kept;
}

std::unique_ptr<QSettings> open_settings() {
    // Called for its side effect: it redirects the settings location before the store below is
    // constructed.
    test_root();
    return std::make_unique<QSettings>(QStringLiteral("MAROVANT"), QStringLiteral("marovant"));
}

QStringList settings_list(const QSettings& store, const QString& key) {
    // A one-entry list comes back from an INI file as a plain text, which
    // QVariant already turns into a one-entry list.
    QStringList list = store.value(key).toStringList();
    // Drops every empty entry, including one that reads back from an empty stored text.
    list.removeAll(QString());
    return list;
}

void set_test_root(const QString& root, const QString& resources) {
    // Runs the environment hook first, then overrides whatever it set.
    TestRoot& t = test_root();
    t.active = true;
    t.root = absolute(root);
    t.resources = resources.isEmpty() ? QString() : absolute(resources);
    apply_settings_location(t.root);
}

}  // namespace paths
