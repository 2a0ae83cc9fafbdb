#include "chess_gui/widget_utils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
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

}  // namespace

}  // namespace widget_utils_detail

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
