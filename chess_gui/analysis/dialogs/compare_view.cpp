/*
 * Lists games that have runs in both MultiPV modes and shows the newest run of each mode side by
 * side. The constructor builds the widgets, restores the window geometry and calls fill_picker,
 * which queries the database, fills the combo box and then calls show_chosen once itself.
 * show_chosen loads the newest runs for the chosen game and writes the texts from compare_texts
 * into the two label columns. Each database access opens its own AnalysisDatabase that refuses a
 * missing file, and any exception becomes a "Database error" box. done saves the geometry under
 * the same key that the constructor restored.
 */
#include "chess_gui/analysis/dialogs/compare_view.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <exception>

#include "chess_gui/analysis/value_format.h"
#include "chess_gui/layout_prefs.h"
#include "chess_gui/widget_utils.h"

namespace analysis {

namespace {

// Key under which layout_prefs keeps this window's geometry; both restore_window and save_window
// use it.
const QString SCREEN = QStringLiteral("compare_view");

}  // namespace

CompareView::CompareView(const QString& db_path, QWidget* parent, UiPrompts& prompts)
    : QDialog(parent), db_path_(db_path), prompts_(prompts) {
    setWindowTitle(QString::fromUtf8("Compare modes \u2014 perfect vs imperfect"));
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setMinimumSize(700, 520);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    auto* note = new QLabel(
        QStringLiteral("Compare a game analyzed in both Imperfect (best-move-only) and Perfect (all-legal-moves) "
                       "MultiPV modes. To populate the picker, run the same game twice via Analyze game... with "
                       "different MultiPV settings."),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* picker_row = new QHBoxLayout;
    picker_row->addWidget(new QLabel(QStringLiteral("Game:"), this));
    picker_ = new QComboBox(this);
    picker_->setMinimumWidth(450);
    picker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    picker_row->addWidget(picker_, 1);
    layout->addLayout(picker_row);

    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_);

    auto* panels = new QHBoxLayout;
    panels->setSpacing(12);
    panels->addWidget(build_panel(QStringLiteral("Imperfect (MultiPV = 1)"), columns_[0]), 1);
    panels->addWidget(build_panel(QString::fromUtf8("Perfect (MultiPV \u2265 2)"), columns_[1]), 1);
    layout->addLayout(panels);

    difference_ = new QLabel(this);
    difference_->setTextFormat(Qt::PlainText);
    difference_->setAlignment(Qt::AlignCenter);
    difference_->setFont(QFont(QStringLiteral("Segoe UI"), 12, QFont::Bold));
    layout->addWidget(difference_);
    layout->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // Connected before fill_picker, but fill_picker blocks the combo's signals while filling, so
    // this connection only acts on the user's later choices.
    connect(picker_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CompareView::show_chosen);
    layout_prefs::restore_window(SCREEN, this, true);
    fill_picker();
}

QWidget* CompareView::build_panel(const QString& title, ColumnLabels& labels) {
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(title, panel);
    heading->setFont(QFont(QStringLiteral("Segoe UI"), 11, QFont::Bold));
    column->addWidget(heading);
    auto* frame = new QFrame(panel);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(12);
    // Caption and pointer-to-member pairs; the loop creates one data label per row and stores it
    // into the matching field of labels, so each ColumnLabels ends with five labels.
    const std::pair<const char*, QLabel* ColumnLabels::*> rows[] = {
        {"White OME:", &ColumnLabels::white}, {"Black OME:", &ColumnLabels::black},
        {"Engine:", &ColumnLabels::engine},   {"Depth:", &ColumnLabels::depth},
        {"Analyzed:", &ColumnLabels::analyzed}};
    int row = 0;
    for (const auto& [caption, member] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), frame), row, 0);
        labels.*member = data_label(frame, MISSING_VALUE);
        grid->addWidget(labels.*member, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    column->addWidget(frame);
    return panel;
}

void CompareView::fill_picker() {
    std::vector<ModeCompareKey> games;
    bool failed = false;
    // On an exception, games stays empty and failed is set, so the placeholder entry below is
    // skipped and the picker is disabled.
    try {
        AnalysisDatabase db(db_path_, MissingFile::Refuse);
        games = games_in_both_modes(db);
    } catch (const std::exception& e) {
        prompts_.critical(this, QStringLiteral("Database error"), QString::fromUtf8(e.what()));
        failed = true;
    }
    // Replaced even after a failure, so entries from an earlier fill never outlive a failed query.
    games_ = std::move(games);
    {
        // Without the blocker, clear and addItem would fire show_chosen repeatedly while games_
        // and the items disagree; show_chosen runs once at the end instead.
        const QSignalBlocker blocker(picker_);
        picker_->clear();
        for (const ModeCompareKey& game : games_) picker_->addItem(compare_entry_text(game));
        // The placeholder appears only when the query succeeded with no games; it is disabled when
        // the model is a QStandardItemModel.
        if (games_.empty() && !failed) {
            picker_->addItem(QString::fromUtf8("(no games analyzed in both modes \u2014 run a game twice)"));
            if (auto* model = qobject_cast<QStandardItemModel*>(picker_->model()))
                model->item(0)->setFlags(model->item(0)->flags() & ~Qt::ItemIsEnabled);
        }
        picker_->setEnabled(!games_.empty());
        // With only the placeholder, count is 1 and index 0, but games_.size() is 0, so
        // show_chosen's check (0 >= 0) takes the reset branch.
        picker_->setCurrentIndex(picker_->count() > 0 ? 0 : -1);
    }
    show_chosen();
}

void CompareView::show_chosen() {
    const int index = picker_->currentIndex();
    // Also catches the placeholder row and index -1, resetting both columns and clearing the
    // summary lines.
    if (index < 0 || index >= static_cast<int>(games_.size())) {
        show_texts(CompareTexts{compare_column(std::nullopt), compare_column(std::nullopt), QString(), QString()});
        difference_->clear();
        status_->clear();
        return;
    }
    ModeRuns runs;
    try {
        AnalysisDatabase db(db_path_, MissingFile::Refuse);
        runs = newest_mode_runs(db, games_[static_cast<std::size_t>(index)]);
    } catch (const std::exception& e) {
        prompts_.critical(this, QStringLiteral("Database error"), QString::fromUtf8(e.what()));
        // Returning here leaves the previously shown texts in place.
        return;
    }
    const CompareTexts texts = compare_texts(runs);
    show_texts(texts);
    difference_->setText(texts.difference);
    status_->setText(texts.status);
}

void CompareView::show_texts(const CompareTexts& texts) {
    // Index 0 is the imperfect column and 1 the perfect one, matching the build order in the
    // constructor.
    const CompareColumnTexts* shown[] = {&texts.imperfect, &texts.perfect};
    for (int i = 0; i < 2; ++i) {
        columns_[i].white->setText(shown[i]->white);
        columns_[i].black->setText(shown[i]->black);
        columns_[i].engine->setText(shown[i]->engine);
        columns_[i].depth->setText(shown[i]->depth);
        columns_[i].analyzed->setText(shown[i]->analyzed);
    }
}

// Reads the texts back from the labels; column is 0 or 1.
CompareColumnTexts CompareView::column_texts(int column) const {
    const ColumnLabels& c = columns_[column];
    return {c.white->text(), c.black->text(), c.engine->text(), c.depth->text(), c.analyzed->text()};
}

QString CompareView::difference() const { return difference_->text(); }
QString CompareView::status() const { return status_->text(); }

void CompareView::done(int result) {
    // done can be reached more than once, and closed_ makes the geometry save happen only on the
    // first call.
    if (!closed_) {
        closed_ = true;
        layout_prefs::save_window(SCREEN, this);
    }
    QDialog::done(result);
}

}  // namespace analysis
