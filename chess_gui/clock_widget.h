#pragma once
// One player's clock: a painted bar with an activity dot, the player's label
// and the time left.
#include <QString>
#include <QWidget>

// The time as the clock shows it: "9.4" under ten seconds, "0:42" under a
// minute, else whole minutes and seconds ("90:00"; there are no hours).
QString clock_text(qint64 ms);
// Little time left: drawn in the warning colour (an expired clock is not).
bool clock_in_danger(qint64 ms);

class ClockWidget : public QWidget {
    Q_OBJECT
public:
    explicit ClockWidget(const QString& label = QStringLiteral("Player"), QWidget* parent = nullptr);

    void set_time(qint64 ms);
    void set_active(bool active);

    QString player_label;
    qint64 time_ms = 0;  // never below 0
    bool active = false;

protected:
    void paintEvent(QPaintEvent* event) override;
};
