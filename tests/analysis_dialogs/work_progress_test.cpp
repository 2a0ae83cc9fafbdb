// The progress window of long database work: what it says at each report, and
// the report after Cancel that stops the work.
#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QWidget>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/dialogs/work_progress.h"

using analysis::WorkProgress;

namespace {

// Finds the progress window created as a child of owner, or returns null if there is none.
QProgressDialog* window_of(QWidget& owner) { return owner.findChild<QProgressDialog*>(); }

}  // namespace

TEST(WorkProgress, ReportsMoveTheBarAndCountGamesOrMegabytes) {
    // Each case is a unit, one report and its expected label; in kib, 512 of 30822 gives 512/1024
    // = 0.5 and 30822/1024 ≈ 30.1 MB.
    const struct Case {
        WorkProgress::Unit unit;
        int done, total;
        const char* label;
    } cases[] = {
        {WorkProgress::Unit::games, 51, 300, "Working\u2026 51/300"},
        {WorkProgress::Unit::kib, 512, 30822, "Working\u2026 0.5/30.1 MB"},
        {WorkProgress::Unit::kib, 30822, 30822, "Working\u2026 30.1/30.1 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QWidget owner;
        owner.setWindowTitle("Owner");
        owner.show();
        // The window takes its title from the owner and is window modal; the text given here
        // becomes the label's prefix.
        WorkProgress progress(&owner, QString::fromUtf8("Working\u2026"), c.unit);
        QProgressDialog* window = window_of(owner);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), "Owner");
        EXPECT_EQ(window->windowModality(), Qt::WindowModal);
        progress.report(c.done, c.total);
        EXPECT_EQ(window->labelText(), QString::fromUtf8(c.label));
        EXPECT_EQ(window->maximum(), c.total);
        EXPECT_EQ(window->value(), c.done);
        EXPECT_TRUE(window->isVisible()) << "a full bar stays until the closing message";
    }
}

TEST(WorkProgress, TheReportAfterCancelThrowsCancelledAndAnEmptyTotalShowsNothing) {
    QWidget owner;
    owner.show();
    WorkProgress progress(&owner, "Working");
    // A zero total leaves the label as the bare text with no count.
    progress.report(0, 0);
    EXPECT_EQ(window_of(owner)->labelText(), "Working");
    progress.report(1, 10);
    // Cancel on the window does not throw at once; the next report through the callback throws
    // Cancelled and leaves the label at the last report.
    window_of(owner)->cancel();
    EXPECT_THROW(progress.callback()(2, 10), analysis::Cancelled);
    EXPECT_EQ(window_of(owner)->labelText(), "Working 1/10");
}
