#pragma once
// Small helpers shared by the dialogs.
#include <Qt>

#include <QSize>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QString;
class QWidget;
class QTableView;

namespace widget_utils_detail {
void fit_button_width(QAbstractButton* button, int padding);
}

// Gives a small button (a "..." browse or a clear button) a minimum width of
// its own label in its own font plus `padding` pixels, so the label fits
// whatever the font and screen scaling; returns the same button.
template <class Button>
Button* fit_button(Button* button, int padding = 22) {
    widget_utils_detail::fit_button_width(button, padding);
    return button;
}

// The busy cursor for as long as the object lives, so every way out of a
// long step (a return, an error) puts the normal cursor back.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// A label that shows data: plain text whatever it looks like (names and tags
// may hold markup), selectable for copying.
QLabel* data_label(QWidget* parent, const QString& text);

// Keeps a word-wrapped label at least as tall as its text needs at its
// present width. Layouts do not ask a window's wrapped texts for their height,
// so without this a window shown at its own size (or made small) cuts the text
// and squeezes the rows around it.
void keep_wrapped_text_whole(QLabel* label);

// Shows `text` in a one-line label that takes only the width its layout gives
// it, so a long text neither widens its window nor moves a splitter. A text
// wider than the label is shortened as `mode` says and shows whole as the
// label's tooltip; the label fits it again whenever it is resized.
void show_fitted_text(QLabel* label, const QString& text, Qt::TextElideMode mode = Qt::ElideRight);
// The whole text last given to show_fitted_text, however much of it shows.
QString fitted_text(const QLabel* label);

// Makes a table a read-only list: no row header, whole-row single selection,
// rows alternating in the scheme's panel colours.
void set_up_row_table(QTableView* table);

// Puts `content` in a scroll area that scrolls only up and down: as wide as
// the content needs and as tall as it needs when there is room, but a window
// holding it may be made lower than the content, which then scrolls. For the
// tall parts of a window, so that a small screen still shows its buttons.
QScrollArea* scroll_vertically(QWidget* content, QWidget* parent = nullptr);

// Room a window manager's frame takes around a window: its title bar and
// borders, which Qt learns only once the window is shown.
inline constexpr QSize WINDOW_FRAME{8, 28};
// The size a window asks for, cut down so that it fits with its frame on a
// screen whose free area (the desktop's panels taken off) is `available`.
QSize window_size_on_screen(QSize wanted, QSize available);
// The size a window opens at (or its floor): `wanted`, made smaller where it
// does not fit with its frame on the window's screen less the screen's panels.
QSize fitting_window_size(const QWidget* window, const QSize& wanted);

// A read-only text box (an engine's output, the notation) copies its own selection
// with the copy key even where the window gives that key to an action of its own;
// without a selection the key goes on to the window's action.
void copy_selection_first(QWidget* text_box);
