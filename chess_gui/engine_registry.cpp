/*
 * Keeps the engine list under one settings key, opening a settings store for each call. A
 * registration first removes any equal absolute path and then appends it, so each path appears
 * once, at its latest place.
 */
#include "chess_gui/engine_registry.h"

#include "chess_gui/paths.h"

namespace engine_registry {
namespace {

const QString kKey = QStringLiteral("engines/registered");

}  // namespace

QStringList list_engines() {
    return paths::settings_list(*paths::open_settings(), kKey);
}

void register_engine(const QString& path) {
    const QString absolute_path = paths::absolute(path);
    auto store = paths::open_settings();
    QStringList list = paths::without_path(paths::settings_list(*store, kKey), absolute_path);
    list << absolute_path;
    store->setValue(kKey, list);
}

void unregister(const QString& path) {
    auto store = paths::open_settings();
    store->setValue(kKey, paths::without_path(paths::settings_list(*store, kKey), paths::absolute(path)));
}

}  // namespace engine_registry
