/*
 * Covers a window with a translucent black child widget for as long as a DimmingSheet object
 * lives. A FollowResize filter on the window resizes the sheet whenever the window is resized. The
 * filter is a child of the sheet, so it is destroyed with the sheet and Qt then drops it from the
 * window's filters.
 */
#include "chess_gui/training/dimming_sheet.h"

#include <QEvent>

namespace {

// Keeps the sheet the size of the window it covers.
class FollowResize : public QObject {
public:
    FollowResize(QWidget* sheet) : QObject(sheet), sheet_(sheet) {}
    // Returning false lets the window handle its own resize as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            sheet_->setGeometry(static_cast<QWidget*>(watched)->rect());
        return false;
    }

private:
    QWidget* sheet_;
};

}  // namespace

// With a null window sheet_ stays null and the destructor deletes nothing.
DimmingSheet::DimmingSheet(QWidget* window) {
    if (!window)
        return;
    sheet_ = new QWidget(window);
    sheet_->setObjectName(QStringLiteral("dimming_sheet"));
    sheet_->setAttribute(Qt::WA_TransparentForMouseEvents);
    sheet_->setAttribute(Qt::WA_StyledBackground);
    sheet_->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, %1);").arg(ALPHA));
    sheet_->setGeometry(window->rect());
    window->installEventFilter(new FollowResize(sheet_));
    sheet_->show();
    sheet_->raise();
}

// QPointer is null if the window has already deleted the sheet along with itself, so this never
// deletes it twice.
DimmingSheet::~DimmingSheet() { delete sheet_.data(); }
