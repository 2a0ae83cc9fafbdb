#pragma once
// The progress window of long database work. The work runs on the GUI
// thread; this window is window-modal over its parent, with a Cancel button.
// Each report moves the bar, says how far the work is and lets pending events
// through, so the windows repaint and Cancel can be pressed. The report after
// Cancel throws Cancelled, which ends the work after the game in hand.
#include <QProgressDialog>
#include <QString>

#include "chess_gui/analysis/database.h"

namespace analysis {

class WorkProgress {
public:
    // What the reports count: games ("Indexing positions… 51/300") or, for a
    // file being read, KiB shown as MB ("Importing games… 1.2/30.5 MB").
    enum class Unit { games, kib };

    // Shows the window at once, `title` as its first text.
    WorkProgress(QWidget* parent, const QString& title, Unit unit = Unit::games);
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // A report of (done, total); throws Cancelled once Cancel was pressed.
    // A total of 0 shows nothing.
    void report(int done, int total);
    // report() as the database's long operations take it.
    ProgressCallback callback();
    // Takes the window away before the closing message.
    void close() { dialog_.close(); }

private:
    QProgressDialog dialog_;
    QString title_;
    Unit unit_;
};

}  // namespace analysis
