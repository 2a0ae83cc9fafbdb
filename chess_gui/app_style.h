// The application's look built from the current colour scheme: the palette
// and the one application-wide style sheet. Start-up applies both, and the
// main window applies them again whenever the scheme changes.
#pragma once
#include <QPalette>
#include <QString>

QString build_stylesheet();
QPalette build_palette();
// Registers the font substitutions that stand in for the families the GUI
// names ("Segoe UI", "Consolas") on systems that lack them.
void register_font_substitutions();
