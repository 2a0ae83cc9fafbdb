#pragma once
// Small helpers shared by the dialogs.
class QAbstractButton;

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
