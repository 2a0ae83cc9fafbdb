/*
 * Builds the application's look from the current colour scheme. Every colour comes from theme::get
 * through the helper c, so a scheme change takes effect only when build_stylesheet and
 * build_palette are called again. The style sheet is a list of Qt style-sheet rules, filled
 * through QString::arg placeholders and joined into one text. The palette sets the same keys for
 * the roles that widgets read without the sheet. register_font_substitutions gives the named
 * families ("Segoe UI", "Consolas") fallbacks on systems that lack them.
 */
#include "chess_gui/app_style.h"

#include "chess_gui/theme.h"

#include <QColor>
#include <QFont>
#include <QStringList>

namespace {

// Returns the scheme's colour text for `key` unchanged; it goes straight into the rules and into
// QColor, so it must be a form both accept, such as "#rrggbb".
QString c(const char* key) { return theme::get(key); }

}  // namespace

QString build_stylesheet() {
    QStringList rules;
    // The universal rule names "Segoe UI" for every widget; on systems without it, the
    // substitutions registered below choose the family that is actually drawn. In each rule,
    // .arg(a, b, ...) fills %1, %2, ... in order, so the order of the keys must follow the
    // placeholders.
    rules << "* { font-family: \"Segoe UI\"; }"
          << QString("QMainWindow, QWidget { background: %1; color: %2; }").arg(c("bg"), c("text"))
          << QString("QMenuBar { background: %1; color: %2; border-bottom: none; padding: 2px 0; }")
                 .arg(c("menu_bg"), c("menu_text"))
          << "QMenuBar::item { background: transparent; padding: 5px 14px; font-size: 11px; }"
          << QString("QMenuBar::item:selected { background: %1; color: #ffffff; }").arg(c("menu_sel"))
          << QString("QMenu { background: %1; color: %2; border: 1px solid %3; }")
                 .arg(c("menu_bg"), c("menu_text"), c("menu_border"))
          << "QMenu::item { padding: 5px 24px 5px 16px; }"
          << QString("QMenu::item:selected { background: %1; color: #ffffff; }").arg(c("menu_sel"))
          // Entries that cannot be used must look so, or they read as broken.
          << QString("QMenu::item:disabled { color: %1; background: transparent; }").arg(theme::faded(c("menu_text")))
          << QString("QMenu::separator { height: 1px; background: %1; margin: 3px 10px; }").arg(c("menu_sel"))
          << "QToolBar { border: none; spacing: 2px; padding: 3px 6px; }"
          << QString("QToolBar::separator { width: 1px; background: %1; margin: 4px 6px; }").arg(c("border"))
          << QString("QStatusBar { background: %1; color: %2; border-top: 1px solid %3; font-size: 11px; "
                     "padding: 2px 8px; }")
                 .arg(c("panel_bg"), c("text_dim"), c("border"))
          << QString("QScrollBar:vertical { background: %1; width: 6px; border: none; }").arg(c("bg"))
          << QString("QScrollBar::handle:vertical { background: %1; min-height: 24px; border-radius: 3px; }")
                 .arg(c("scrollbar_handle"))
          << "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
          << "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"
          << QString("QDialog { background: %1; }").arg(c("bg"))
          << QString("QGroupBox { color: %1; border: 1px solid %2; border-radius: 4px; margin-top: 10px; "
                     "padding-top: 14px; font-size: 11px; }")
                 .arg(c("text_dim"), c("border"))
          << "QGroupBox::title { subcontrol-origin: margin; padding: 0 6px; }"
          << QString("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 4px; "
                     "padding: 5px 14px; font-size: 11px; }")
                 .arg(c("panel_bg"), c("text"), c("border"))
          << QString("QPushButton:hover { background: %1; }").arg(c("highlight"))
          << QString("QPushButton:pressed { background: %1; }").arg(c("pressed_bg"))
          << QString("QPushButton:default { border-color: %1; }").arg(c("brand"))
          // A toggle button that is on must look it (the set-up dialog's palette and modes).
          << QString("QPushButton:checked { background: %1; border: 2px solid %2; }").arg(c("pressed_bg"), c("brand"))
          << QString("QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3; "
                     "selection-background-color: %4; }")
                 .arg(c("panel_bg"), c("text"), c("border"), c("highlight"))
          << QString("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 4px; "
                     "padding: 3px 6px; }")
                 .arg(c("panel_bg"), c("text"), c("border"))
          << QString("QRadioButton, QCheckBox { color: %1; spacing: 5px; }").arg(c("text"))
          << QString("QLabel { color: %1; }").arg(c("text"))
          // Without this every control that cannot be used draws like one that can.
          << QString("QWidget:disabled { color: %1; }").arg(theme::faded(c("text")))
          // The filled part stays light enough for the bar's text to read over it.
          << QString("QProgressBar { background: %1; color: %2; border: 1px solid %3; border-radius: 4px; "
                     "text-align: center; }")
                 .arg(c("panel_bg"), c("text"), c("border"))
          << QString("QProgressBar::chunk { background: %1; border-radius: 3px; }").arg(c("pressed_bg"))
          << QString("QMessageBox { background: %1; }").arg(c("bg"));
    // The rules go in one text, in list order. Where two rules of equal specificity conflict, the
    // later one applies, so moving a rule can change which colour wins.
    return rules.join("\n");
}

// The palette covers what the style sheet does not reach, such as widgets and roles it leaves
// unstyled.
QPalette build_palette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(c("bg")));
    palette.setColor(QPalette::WindowText, QColor(c("text")));
    palette.setColor(QPalette::Base, QColor(c("panel_bg")));
    palette.setColor(QPalette::Text, QColor(c("text")));
    palette.setColor(QPalette::Button, QColor(c("panel_bg")));
    palette.setColor(QPalette::ButtonText, QColor(c("text")));
    // The selection role here uses the "brand" key, whereas the sheet colours selected menu items
    // with "menu_sel" and combo-box selections with "highlight", so the three can differ.
    palette.setColor(QPalette::Highlight, QColor(c("brand")));
    // Selected text is fixed to white whatever the scheme is, as are the sheet's selected menu
    // entries, so every scheme's brand colour must be dark enough for white text.
    palette.setColor(QPalette::HighlightedText, QColor("#ffffff"));
    return palette;
}

void register_font_substitutions() {
    // After DejaVu: Symbola for the symbols it lacks, then the Chinese and the
    // Devanagari scripts of the translations.
    QFont::insertSubstitutions("Segoe UI", {"DejaVu Sans", "Symbola", "WenQuanYi Micro Hei", "Lohit Devanagari"});
    // Same fallback chain for the monospaced family, with DejaVu's mono face first.
    QFont::insertSubstitutions("Consolas",
                               {"DejaVu Sans Mono", "Symbola", "WenQuanYi Micro Hei Mono", "Lohit Devanagari"});
}
