/*
 * Tracks which analysis database the GUI uses and keeps every choice in the settings store under
 * the db/ keys. current() resolves a path once and caches it in current_. set_current() changes
 * that path, stores it as the last used one, puts it at the front of the recent list and emits
 * current_changed. The pinned (main) path only feeds that first resolution, so set_main or
 * clear_main leave the running database alone.
 */
#include "chess_gui/db_manager.h"

#include "chess_gui/paths.h"

#include <QFileInfo>

namespace db_manager {
namespace {

const QString kCurrent = QStringLiteral("db/current");
const QString kMain = QStringLiteral("db/main");
const QString kRecent = QStringLiteral("db/recent");
// The recent list keeps at most this many paths; add_recent cuts off the rest.
constexpr int kMaxRecent = 10;

// The folder part of a path, or nothing for a bare file name.
std::optional<QString> folder_of(const QString& path) {
    // Only '/' counts as a separator: "analysis.db" gives nullopt, "/home/u/analysis.db" gives
    // "/home/u".
    if (!path.contains('/'))
        return std::nullopt;
    return QFileInfo(path).path();
}

}  // namespace

QString default_database_path() {
    return paths::data_dir() + "/analysis.db";
}

DbManager::DbManager(QObject* parent) : QObject(parent) {}

QString DbManager::current() {
    if (!current_) {
        const std::optional<QString> pinned = main();
        QString last = paths::open_settings()->value(kCurrent).toString();
        // The pinned path wins over the last used one, which wins over the default; once set,
        // current_ is returned as is even if the settings change later.
        current_ = pinned ? *pinned : !last.isEmpty() ? last : default_database_path();
    }
    return *current_;
}

std::optional<QString> DbManager::main() const {
    const QString pinned = paths::open_settings()->value(kMain).toString();
    if (pinned.isEmpty())
        return std::nullopt;
    return pinned;
}

void DbManager::set_main(const QString& path) {
    paths::open_settings()->setValue(kMain, paths::absolute(path));
}

void DbManager::clear_main() {
    paths::open_settings()->remove(kMain);
}

QString DbManager::starting_dir_for_picker() const {
    std::optional<QString> folder;
    if (const auto pinned = main())
        folder = folder_of(*pinned);
    // current_ is read only once it has been resolved; this const method does not call current().
    if (!folder && current_)
        folder = folder_of(*current_);
    if (!folder)
        folder = folder_of(default_database_path());
    return folder ? *folder : paths::data_dir();
}

void DbManager::set_current(const QString& path) {
    const QString absolute_path = paths::absolute(path);
    // Setting the path that is already current does nothing: no settings write, no recent update
    // and no signal.
    if (current_ && *current_ == absolute_path)
        return;
    current_ = absolute_path;
    paths::open_settings()->setValue(kCurrent, absolute_path);
    add_recent(absolute_path);
    emit current_changed(absolute_path);
}

QStringList DbManager::recent() const {
    return paths::settings_list(*paths::open_settings(), kRecent);
}

void DbManager::add_recent(const QString& path) {
    const QString absolute_path = paths::absolute(path);
    auto store = paths::open_settings();
    QStringList list = paths::without_path(paths::settings_list(*store, kRecent), absolute_path);
    // The path goes to the front, so the list runs from most to least recently used.
    list.prepend(absolute_path);
    store->setValue(kRecent, QStringList(list.mid(0, kMaxRecent)));
}

void DbManager::remove_recent(const QString& path) {
    auto store = paths::open_settings();
    store->setValue(kRecent, paths::without_path(paths::settings_list(*store, kRecent), paths::absolute(path)));
}

DbManager& instance() {
    static DbManager* manager = new DbManager;  // lives for the whole run
    return *manager;
}

}  // namespace db_manager
