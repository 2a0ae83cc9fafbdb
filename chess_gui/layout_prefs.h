#pragma once
// What the GUI remembers about its layout between runs: window and splitter
// geometry per screen, locks, figurine notation and the colour scheme choice.
// Each call opens the settings store for one key, so every value is kept at once.
#include <QString>

class QSplitter;
class QWidget;

namespace layout_prefs {

void save_window(const QString& screen, QWidget* window);
// Every window opens maximized until the user leaves one un-maximized: the
// stored flag (or the default) only ever adds the maximized state.
void restore_window(const QString& screen, QWidget* window, bool default_maximized = true);

void save_splitter(const QString& screen, const QString& key, QSplitter* splitter);
// False when nothing is stored for the splitter. The splitter keeps its own
// childrenCollapsible setting; where that is off, a pane stored folded to no size
// comes back at its minimum size.
bool restore_splitter(const QString& screen, const QString& key, QSplitter* splitter);

void save_int(const QString& screen, const QString& key, int value);
int get_int(const QString& screen, const QString& key, int default_value);

bool is_global_locked();
void set_global_locked(bool locked);
bool is_screen_locked(const QString& screen);
void set_screen_locked(const QString& screen, bool locked);
bool effective_locked(const QString& screen);
// A locked splitter has no visible, draggable handles.
void apply_splitter_lock(QSplitter* splitter, bool locked, int unlocked_width = 4);

bool get_figurines();
void set_figurines(bool enabled);

// The scheme name is stored as given; the colour schemes read an unknown
// name as "light".
QString get_theme();
void set_theme(const QString& name);

}  // namespace layout_prefs
