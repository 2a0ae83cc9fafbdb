#pragma once
// The GUI's colour schemes: three tables of the same named colours and the
// current one. Every colour the GUI paints or puts in a style sheet comes from
// here; after a switch the caller re-applies the colours itself.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace theme {

// Scheme keys with their menu labels, in menu order.
QList<QPair<QString, QString>> theme_names();
// The colour names every scheme defines, in table order.
QStringList keys();
// The colour text ("#rrggbb") of a named colour in scheme `name`; empty for an
// unknown scheme or colour.
QString color_of(const QString& name, const QString& key);

// The current scheme's colour. An unknown key is the caller's mistake: it is
// logged as a warning and gives black, so a typo never brings the program
// down while it paints.
QString get(const QString& key);
// A colour faded for disabled entries, as a style-sheet value.
QString faded(const QString& colour);
QString current_theme();
// An unknown name counts as "light".
void set_theme(const QString& name);
// Only "dark" is dark; "classic" counts as light.
bool is_dark();
void set_dark(bool dark = true);
// Dark to light, light or classic to dark; true when dark is now current.
bool toggle();

}  // namespace theme
