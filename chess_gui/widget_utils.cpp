#include "chess_gui/widget_utils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableView>

#include "chess_gui/theme.h"

namespace widget_utils_detail {

void fit_button_width(QAbstractButton* button, int padding) {
    const QFontMetrics metrics(button->font());
    button->setMinimumWidth(metrics.horizontalAdvance(button->text()) + padding);
}

namespace {

class WrappedTextHeight : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            auto* label = static_cast<QLabel*>(watched);
            const int needed = label->heightForWidth(label->width());
            if (needed > 0 && needed != label->minimumHeight()) label->setMinimumHeight(needed);
        }
        return false;
    }
};

// The whole text of a label that shows as much of it as fits.
class FittedText : public QObject {
public:
    explicit FittedText(QLabel* label) : QObject(label), label_(label) {
        label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
        label->installEventFilter(this);
    }
    void set(const QString& text, Qt::TextElideMode mode) {
        text_ = text;
        mode_ = mode;
        fit();
    }
    const QString& text() const { return text_; }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) fit();
        return false;
    }

private:
    void fit() {
        // Before the label has its place there is no width to fit to.
        const int room = label_->contentsRect().width();
        const QString shown = label_->isVisible() ? label_->fontMetrics().elidedText(text_, mode_, room) : text_;
        label_->setText(shown);
        label_->setToolTip(shown == text_ ? QString() : text_);
    }

    QLabel* label_;
    Qt::TextElideMode mode_ = Qt::ElideRight;
    QString text_;
};

FittedText* fitted_of(const QLabel* label) {
    return label->findChild<FittedText*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

}  // namespace widget_utils_detail

void show_fitted_text(QLabel* label, const QString& text, Qt::TextElideMode mode) {
    widget_utils_detail::FittedText* fitted = widget_utils_detail::fitted_of(label);
    if (!fitted) fitted = new widget_utils_detail::FittedText(label);
    fitted->set(text, mode);
}

QString fitted_text(const QLabel* label) {
    const widget_utils_detail::FittedText* fitted = widget_utils_detail::fitted_of(label);
    return fitted ? fitted->text() : QString();
}

void keep_wrapped_text_whole(QLabel* label) {
    label->installEventFilter(new widget_utils_detail::WrappedTextHeight(label));
}

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

QLabel* data_label(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void set_up_row_table(QTableView* table) {
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAlternatingRowColors(true);
    table->setStyleSheet(QStringLiteral("QTableView { background: %1; alternate-background-color: %2; }")
                             .arg(theme::get(QStringLiteral("panel_bg")), theme::get(QStringLiteral("mt_row_alt"))));
}

QSize window_size_on_screen(QSize wanted, QSize available) { return wanted.boundedTo(available - WINDOW_FRAME); }

void resize_to_fit_screen(QWidget* window, QSize wanted) {
    const QScreen* screen = window->screen();
    window->resize(screen ? window_size_on_screen(wanted, screen->availableGeometry().size()) : wanted);
}
