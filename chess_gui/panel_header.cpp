#include "chess_gui/panel_header.h"

#include "chess_gui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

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
    // The title takes the room the buttons leave, however long it is.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label_->installEventFilter(this);
    setText(text);

    zoom_out_ = zoom_button(QStringLiteral("A\u2212"), zoom_out, this);
    zoom_in_ = zoom_button(QStringLiteral("A+"), zoom_in, this);
    row->addWidget(label_, 1);
    row->addWidget(zoom_out_);
    row->addWidget(zoom_in_);
    refresh_theme();
}

void PanelHeader::setText(const QString& text) {
    text_ = text.toUpper();
    fit_title();
}

bool PanelHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) fit_title();
    return QWidget::eventFilter(watched, event);
}

void PanelHeader::fit_title() {
    // Before the label has its place there is no width to fit to.
    const QString shown =
        label_->isVisible() ? label_->fontMetrics().elidedText(text_, Qt::ElideRight, label_->width()) : text_;
    label_->setText(shown);
    label_->setToolTip(shown == text_ ? QString() : text_);
}

void PanelHeader::refresh_theme() {
    label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::get("section")));
    const QString button_style = QStringLiteral(
        "QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 3px;"
        " font-family: 'Segoe UI'; font-size: 11px; font-weight: bold; padding: 1px 5px;"
        " min-width: 22px; max-height: 18px; }"
        "QPushButton:hover { background: %3; }")
                                     .arg(theme::get("section"), theme::get("border"), theme::get("highlight"));
    zoom_out_->setStyleSheet(button_style);
    zoom_in_->setStyleSheet(button_style);
}
