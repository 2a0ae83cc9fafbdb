/*
 * Small adjustments to Qt widgets for the dialogs. Several work by attaching a QObject child to
 * the widget as an event filter, so the helper lives and dies with that widget and reacts to its
 * resize, show or key events. One of these grows a wrapped label's minimum height, one elides a
 * label's text to its width while keeping the full text, and one lets a text box take the copy
 * key. The others set sizes, the cursor and table behaviour directly.
 */
#include "chess_gui/widget_utils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTextEdit>

#include "chess_gui/theme.h"

namespace widget_utils_detail {

void fit_button_width(QAbstractButton* button, int padding) {
    const QFontMetrics metrics(button->font());
    // Example: a label 18 pixels wide with the default padding of 22 gets a minimum width of 40.
    button->setMinimumWidth(metrics.horizontalAdvance(button->text()) + padding);
}

namespace {

class WrappedTextHeight : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            // The cast holds because keep_wrapped_text_whole installs this filter only on labels.
            auto* label = static_cast<QLabel*>(watched);
            const int needed = label->heightForWidth(label->width());
            // Only a positive height that differs from the current minimum is applied, so a label
            // that reports no height for a width is left alone.
            if (needed > 0 && needed != label->minimumHeight()) label->setMinimumHeight(needed);
        }
        // Returning false lets the label handle the event as well.
        return false;
    }
};

// The whole text of a label that shows as much of it as fits.
class FittedText : public QObject {
public:
    // Being the label's child lets fitted_of find this object and ties its lifetime to the label;
    // the Ignored horizontal policy keeps the text's width from setting the label's width.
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
        // While the label is hidden, its width is not yet settled, so the whole text is set
        // instead.
        const QString shown = label_->isVisible() ? label_->fontMetrics().elidedText(text_, mode_, room) : text_;
        label_->setText(shown);
        // The tooltip carries the full text only when part of it was cut off, and is cleared
        // otherwise.
        label_->setToolTip(shown == text_ ? QString() : text_);
    }

    QLabel* label_;
    Qt::TextElideMode mode_ = Qt::ElideRight;
    QString text_;
};

class VerticalScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // Qt's own hints cap the area at a few lines and let it go narrower than
    // its content, which would then need a horizontal bar.
    QSize minimumSizeHint() const override {
        // The width is the content's minimum plus the bar and frames, so the content never
        // squeezes beside the bar; the height stays Qt's own, so the area can shrink and scroll.
        return {widget()->minimumSizeHint().width() + bar_width(), QScrollArea::minimumSizeHint().height()};
    }
    QSize sizeHint() const override { return widget()->sizeHint() + QSize(bar_width(), 0); }

private:
    // The frame is counted twice, once for each side.
    int bar_width() const { return verticalScrollBar()->sizeHint().width() + 2 * frameWidth(); }
};

FittedText* fitted_of(const QLabel* label) {
    // Only direct children are searched, so a helper attached to a nested label is never picked
    // up.
    return label->findChild<FittedText*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

}  // namespace widget_utils_detail

void show_fitted_text(QLabel* label, const QString& text, Qt::TextElideMode mode) {
    widget_utils_detail::FittedText* fitted = widget_utils_detail::fitted_of(label);
    // The first call attaches a helper and later calls reuse it, so each label holds at most one.
    if (!fitted) fitted = new widget_utils_detail::FittedText(label);
    fitted->set(text, mode);
}

QString fitted_text(const QLabel* label) {
    const widget_utils_detail::FittedText* fitted = widget_utils_detail::fitted_of(label);
    // A label never given to show_fitted_text gives an empty string.
    return fitted ? fitted->text() : QString();
}

QScrollArea* scroll_vertically(QWidget* content, QWidget* parent) {
    auto* area = new widget_utils_detail::VerticalScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With widgetResizable, the content is stretched to fill the area rather than held at its size
    // hint.
    area->setWidgetResizable(true);
    area->setWidget(content);
    return area;
}

QSize fitting_window_size(const QWidget* window, const QSize& wanted) {
    const QScreen* screen = window->screen();
    // Falls back to the primary screen, and returns `wanted` unchanged when there is no screen at
    // all.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return wanted;
    return window_size_on_screen(wanted, screen->availableGeometry().size());
}

// Example: wanted 1200×900 with 1366×728 free gives 1200×700, since the frame takes 8×28.
QSize window_size_on_screen(QSize wanted, QSize available) { return wanted.boundedTo(available - WINDOW_FRAME); }

void keep_wrapped_text_whole(QLabel* label) {
    label->installEventFilter(new widget_utils_detail::WrappedTextHeight(label));
}

// Qt stacks override cursors, so each destructor undoes only its own constructor's cursor.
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
    // The colours are read from the theme once, here.
    table->setStyleSheet(QStringLiteral("QTableView { background: %1; alternate-background-color: %2; }")
                             .arg(theme::get(QStringLiteral("panel_bg")), theme::get(QStringLiteral("mt_row_alt"))));
}

namespace {

class SelectionCopyFirst : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Accepting ShortcutOverride makes Qt deliver the copy key to the box as a key press
        // instead of firing the window's shortcut; without a selection the event passes on
        // unaccepted.
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy) && has_selection(watched))
            event->accept();  // the box receives the key press and copies
        return false;
    }

private:
    static bool has_selection(QObject* box) {
        if (auto* text = qobject_cast<QTextEdit*>(box)) return text->textCursor().hasSelection();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) return plain->textCursor().hasSelection();
        // Widgets of other types never count as having a selection, so for them the filter changes
        // nothing.
        return false;
    }
};

}  // namespace

// The filter is the box's child, so it is deleted along with the box.
void copy_selection_first(QWidget* text_box) { text_box->installEventFilter(new SelectionCopyFirst(text_box)); }
