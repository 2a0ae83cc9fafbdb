/*
 * Formats and paints one player's clock. clock_text and clock_in_danger derive the shown text and
 * its colour from milliseconds; set_time and set_active store state and ask for a repaint, and
 * paintEvent draws frame, dot, label and time from those fields and theme colours.
 */
#include "chess_gui/clock_widget.h"

#include "chess_gui/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QString clock_text(qint64 ms) {
    ms = std::max<qint64>(0, ms);
    const qint64 seconds = ms / 1000;
    // Tenths are cut, not rounded: 9470 ms gives 9 seconds and 94 % 10 = 4, so "9.4".
    if (ms < 10000) return QStringLiteral("%1.%2").arg(seconds).arg((ms / 100) % 10);
    if (ms < 60000) return QStringLiteral("0:%1").arg(seconds, 2, 10, QLatin1Char('0'));
    // Minutes are not wrapped into hours: 5400000 ms gives "90:00".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Zero is left out, so an expired clock goes back to the normal text colour.
bool clock_in_danger(qint64 ms) { return ms > 0 && ms < 30000; }

ClockWidget::ClockWidget(const QString& label, QWidget* parent) : QWidget(parent), player_label(label) {
    setMinimumWidth(160);
    setFixedHeight(38);
}

void ClockWidget::set_time(qint64 ms) {
    time_ms = std::max<qint64>(0, ms);
    update();
}

void ClockWidget::set_active(bool on) {
    active = on;
    update();
}

void ClockWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto colour = [](const char* key) { return QColor(theme::get(QLatin1String(key))); };

    QPainterPath frame;
    // The half-pixel offset puts the 1 px pen on pixel centres so the frame stays sharp under
    // antialiasing.
    frame.addRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 4, 4);
    p.setPen(QPen(colour(active ? "clock_active" : "border"), 1));
    p.setBrush(colour(active ? "clock_active" : "clock_bg"));
    p.drawPath(frame);

    const QPointF dot(14, height() / 2);
    if (active) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour("clock_dot_on"));
    } else {
        p.setPen(QPen(colour("clock_dot_off"), 1.5));
        p.setBrush(Qt::NoBrush);
    }
    p.drawEllipse(dot, 4, 4);

    const QColor text = colour(active ? "clock_text_on" : "clock_text_dim");
    QFont label_font(QStringLiteral("Segoe UI"), 10);
    label_font.setBold(true);
    p.setFont(label_font);
    p.setPen(text);
    // The label starts at x 28, clear of the dot centred at 14 with radius 4.
    p.drawText(QRect(28, 1, width() - 28, height() - 2), Qt::AlignLeft | Qt::AlignVCenter, player_label);

    QFont time_font(QStringLiteral("Segoe UI"), 14);
    time_font.setBold(true);
    p.setFont(time_font);
    p.setPen(clock_in_danger(time_ms) ? colour("clock_danger") : text);
    p.drawText(QRect(0, 0, width() - 14, height()), Qt::AlignRight | Qt::AlignVCenter, clock_text(time_ms));
}
