#include "chess_gui/analysis/dialogs/work_progress.h"

#include <QCoreApplication>
#include <QWidget>

#include "chess_gui/analysis/analysis_errors.h"

namespace analysis {

namespace {

QString megabytes(int kib) { return QString::number(kib / 1024.0, 'f', 1); }

}  // namespace

WorkProgress::WorkProgress(QWidget* parent, const QString& title, Unit unit)
    : dialog_(title, "Cancel", 0, 100, parent), title_(title), unit_(unit) {
    // Named as the window whose work it shows, not as the program file.
    if (parent) dialog_.setWindowTitle(parent->window()->windowTitle());
    dialog_.setWindowModality(Qt::WindowModal);
    dialog_.setMinimumDuration(0);
    // The last report fills the bar; the window stays until the closing message.
    dialog_.setAutoReset(false);
    dialog_.setAutoClose(false);
    dialog_.show();
    QCoreApplication::processEvents();
}

void WorkProgress::report(int done, int total) {
    if (dialog_.wasCanceled()) throw Cancelled("cancelled");
    if (total == 0) return;
    dialog_.setRange(0, total);
    dialog_.setValue(done);
    dialog_.setLabelText(unit_ == Unit::kib ? title_ + QString(" %1/%2 MB").arg(megabytes(done), megabytes(total))
                                            : title_ + QString(" %1/%2").arg(done).arg(total));
    QCoreApplication::processEvents();
}

ProgressCallback WorkProgress::callback() {
    return [this](int done, int total) { report(done, total); };
}

}  // namespace analysis
