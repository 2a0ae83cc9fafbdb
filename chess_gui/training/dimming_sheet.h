#pragma once
// A dark sheet over a window while one of its training dialogs runs: black at
// alpha 225, covering the whole window, raised above everything, letting the
// mouse through. It lives as long as the object, so however the dialog ends
// (or fails) the window is uncovered again.
#include <QPointer>
#include <QWidget>

class DimmingSheet {
public:
    static constexpr int ALPHA = 225;

    explicit DimmingSheet(QWidget* window);
    ~DimmingSheet();
    DimmingSheet(const DimmingSheet&) = delete;
    DimmingSheet& operator=(const DimmingSheet&) = delete;

    QWidget* widget() const { return sheet_; }

private:
    QPointer<QWidget> sheet_;
};
