#include "chess_gui/widget_utils.h"

#include <QAbstractButton>
#include <QFontMetrics>

namespace widget_utils_detail {

void fit_button_width(QAbstractButton* button, int padding) {
    const QFontMetrics metrics(button->font());
    button->setMinimumWidth(metrics.horizontalAdvance(button->text()) + padding);
}

}  // namespace widget_utils_detail
