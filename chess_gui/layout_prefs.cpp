/*
 * Keeps the GUI's layout choices in the settings store from paths::open_settings, opening the
 * store afresh for each read or write. Keys are grouped by prefix and screen name:
 * win/<screen>/..., split/<screen>/<key>, int/<screen>/<key>, lock/global and lock/<screen>, plus
 * notation/figurines and view/theme. Every getter falls back to a default when its key is absent,
 * and restore calls leave the widget untouched in that case.
 */
#include "chess_gui/layout_prefs.h"

#include "chess_gui/paths.h"

#include <QMainWindow>
#include <QSplitter>
#include <QSplitterHandle>

namespace layout_prefs {
namespace {

// Example: screen "main" and what "geometry" give "win/main/geometry".
QString win_key(const QString& screen, const char* what) {
    return QStringLiteral("win/%1/%2").arg(screen, QLatin1String(what));
}

}  // namespace

void save_window(const QString& screen, QWidget* window) {
    auto store = paths::open_settings();
    store->setValue(win_key(screen, "geometry"), window->saveGeometry());
    // Only a QMainWindow has tool bar and dock state to save; any other widget stores just its
    // geometry and maximized flag.
    if (auto* main = qobject_cast<QMainWindow*>(window))
        store->setValue(win_key(screen, "state"), main->saveState());
    store->setValue(win_key(screen, "maximized"), window->isMaximized());
}

void restore_window(const QString& screen, QWidget* window, bool default_maximized) {
    auto store = paths::open_settings();
    const QVariant geometry = store->value(win_key(screen, "geometry"));
    // With nothing stored, the window keeps the size its caller gave it.
    if (geometry.isValid())
        window->restoreGeometry(geometry.toByteArray());
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        const QVariant state = store->value(win_key(screen, "state"));
        if (state.isValid())
            main->restoreState(state.toByteArray());
    }
    // The flag can only add the maximized state. A false value leaves a window that is already
    // maximized as it is.
    if (store->value(win_key(screen, "maximized"), default_maximized).toBool())
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void save_splitter(const QString& screen, const QString& key, QSplitter* splitter) {
    paths::open_settings()->setValue(QStringLiteral("split/%1/%2").arg(screen, key),
                                     splitter->saveState());
}

bool restore_splitter(const QString& screen, const QString& key, QSplitter* splitter) {
    const QVariant state =
        paths::open_settings()->value(QStringLiteral("split/%1/%2").arg(screen, key));
    if (!state.isValid())
        return false;
    // Whether a drag may fold a pane away is the splitter's own rule, not the file's:
    // the stored state carries the flag of the build that saved it. Set while the sizes
    // are read, it also brings a pane stored folded (size 0) back at its minimum.
    const bool collapsible = splitter->childrenCollapsible();
    splitter->restoreState(state.toByteArray());
    // Puts back the flag saved before the restore, because the stored state overwrote it with the
    // flag of whichever build saved it.
    splitter->setChildrenCollapsible(collapsible);
    return true;
}

void save_int(const QString& screen, const QString& key, int value) {
    paths::open_settings()->setValue(QStringLiteral("int/%1/%2").arg(screen, key), value);
}

// toInt fails on a missing key and on non-numeric text, and both give default_value. Example:
// stored "12" gives 12, stored "abc" gives the default.
int get_int(const QString& screen, const QString& key, int default_value) {
    const QVariant value =
        paths::open_settings()->value(QStringLiteral("int/%1/%2").arg(screen, key));
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : default_value;
}

bool is_global_locked() {
    return paths::open_settings()->value(QStringLiteral("lock/global"), false).toBool();
}

void set_global_locked(bool locked) {
    paths::open_settings()->setValue(QStringLiteral("lock/global"), locked);
}

bool is_screen_locked(const QString& screen) {
    return paths::open_settings()->value("lock/" + screen, false).toBool();
}

void set_screen_locked(const QString& screen, bool locked) {
    paths::open_settings()->setValue("lock/" + screen, locked);
}

// Either lock is enough, so a global lock holds even on a screen whose own lock is off.
bool effective_locked(const QString& screen) {
    return is_global_locked() || is_screen_locked(screen);
}

void apply_splitter_lock(QSplitter* splitter, bool locked, int unlocked_width) {
    // Width 0 hides the handles; unlocking brings back unlocked_width, which is 4 unless the
    // caller asks otherwise.
    splitter->setHandleWidth(locked ? 0 : unlocked_width);
    // Handle 0 sits before the first widget and is never shown.
    for (int i = 1; i < splitter->count(); ++i)
        splitter->handle(i)->setEnabled(!locked);
}

// False, meaning letter notation, until the user has turned figurines on.
bool get_figurines() {
    return paths::open_settings()->value(QStringLiteral("notation/figurines"), false).toBool();
}

void set_figurines(bool enabled) {
    paths::open_settings()->setValue(QStringLiteral("notation/figurines"), enabled);
}

// "light" when no scheme was ever chosen.
QString get_theme() {
    return paths::open_settings()->value(QStringLiteral("view/theme"), QStringLiteral("light")).toString();
}

void set_theme(const QString& name) {
    paths::open_settings()->setValue(QStringLiteral("view/theme"), name);
}

}  // namespace layout_prefs
