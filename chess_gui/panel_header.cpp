/*
 * Builds the caption bar: a bold label stretched across the row and two zoom buttons that cannot
 * take focus. setText upper-cases the title and hands it to show_fitted_text, and text() reads it
 * back through fitted_text. The colours are written into style sheets, so refresh_theme must be
 * called again whenever the scheme changes.
 */
#include "chess_gui/panel_header.h"

#include "chess_gui/theme.h"
#include "chess_gui/widget_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// An empty action leaves the button unconnected. Using parent as the connection's context ends the
// connection when the header is destroyed. NoFocus means a click leaves keyboard focus where it
// was.
QPushButton* zoom_button(const QString& text, const std::function<void()>& action, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFocusPolicy(Qt::NoFocus);
    if (action) QObject::connect(button, &QPushButton::clicked, parent, [action] { action(); });
    return button;
}

}  // namespace

PanelHeader::PanelHeader(const QString& text, std::function<void()> zoom_in, std::function<void()> zoom_out,
                         QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 0);
    row->setSpacing(2);

    QFont font(QStringLiteral("Segoe UI"), 8);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    label_->setFont(font);
    // Engine panels are captioned with engine names, which are outside text.
    label_->setTextFormat(Qt::PlainText);
    setText(text);

    zoom_out_ = zoom_button(QStringLiteral("A\u2212"), zoom_out, this);
    zoom_in_ = zoom_button(QStringLiteral("A+"), zoom_in, this);
    // Stretch 1 gives the label all spare width, so the buttons stay at their own size.
    row->addWidget(label_, 1);
    row->addWidget(zoom_out_);
    row->addWidget(zoom_in_);
    // Must run after both buttons exist, since it styles them.
    refresh_theme();
}

void PanelHeader::setText(const QString& text) {
    // The title takes the room the buttons leave, however long it is.
    show_fitted_text(label_, text.toUpper());
}

QString PanelHeader::text() const { return fitted_text(label_); }

void PanelHeader::refresh_theme() {
    label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::get("section")));
    // The buttons use "section" for their text, "border" for their frame and "highlight" under the
    // hover, so they follow the same scheme as the label.
    const QString button_style = QStringLiteral(
        "QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 3px;"
        " font-family: 'Segoe UI'; font-size: 11px; font-weight: bold; padding: 1px 5px;"
        " min-width: 22px; max-height: 18px; }"
        "QPushButton:hover { background: %3; }")
                                     .arg(theme::get("section"), theme::get("border"), theme::get("highlight"));
    zoom_out_->setStyleSheet(button_style);
    zoom_in_->setStyleSheet(button_style);
}
