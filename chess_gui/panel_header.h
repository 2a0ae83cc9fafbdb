#pragma once
// The caption bar over a side panel: its title in capitals and the two zoom
// buttons that call the panel's zoom_out and zoom_in. A title wider than the
// room beside the buttons ends in an ellipsis and shows whole as a tooltip.
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

class PanelHeader : public QWidget {
    Q_OBJECT
public:
    explicit PanelHeader(const QString& text, std::function<void()> zoom_in = {},
                         std::function<void()> zoom_out = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    // The whole title, upper-cased, however much of it fits.
    QString text() const;
    // Re-applies the colours of the current scheme.
    void refresh_theme();

    QLabel* label() const { return label_; }
    QPushButton* zoom_in_button() const { return zoom_in_; }
    QPushButton* zoom_out_button() const { return zoom_out_; }

private:
    QLabel* label_;
    QPushButton* zoom_out_;
    QPushButton* zoom_in_;
};
