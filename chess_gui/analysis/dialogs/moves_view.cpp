/*
 * Shows one stored game's analysed plies in a read-only, sortable table inside a dialog. The
 * constructor only builds the widgets and restores the saved window geometry. load() must succeed
 * before the dialog is shown: it reads the game from the database, keeps its plies in plies_ and
 * fills the table. Copying can start from the button, the window-wide shortcut or a Ctrl+C caught
 * on the table, and all three end in copy_selection(). Export writes plies_ through
 * write_moves_csv, and done() saves the geometry under the same key that was restored.
 */
#include "chess_gui/analysis/dialogs/moves_view.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "chess_gui/analysis/moves_table.h"
#include "chess_gui/dialog_folders.h"
#include "chess_gui/layout_prefs.h"
#include "chess_gui/theme.h"
#include "chess_gui/widget_utils.h"

namespace analysis {

namespace {

// One key shared by restore_window in the constructor and save_window in done(), so both use the
// same stored geometry.
const QString SCREEN = QStringLiteral("moves_view");

// Numbers sort by value against numbers; anything else (a dash) by its text.
class MovesItem : public QTableWidgetItem {
public:
    // The cell's text is what is shown; the optional number only drives sorting and right
    // alignment.
    explicit MovesItem(const MovesCell& cell) : QTableWidgetItem(cell.text), number_(cell.number) {
        if (number_) setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    bool operator<(const QTableWidgetItem& other) const override {
        // Items that are not MovesItem give null here and fall back to comparing text.
        const auto* o = dynamic_cast<const MovesItem*>(&other);
        // Compares by value only when both cells hold numbers. For "9" and "10.5" this gives 9 <
        // 10.5, where a text compare would put "10.5" first; a dash on either side compares as
        // text.
        if (o && number_ && o->number_) return *number_ < *o->number_;
        return text() < other.text();
    }

private:
    std::optional<double> number_;
};

}  // namespace

MovesView::MovesView(const QString& db_path, GameId game_id, QWidget* parent, UiPrompts& prompts)
    : QDialog(parent), db_path_(db_path), game_id_(game_id), prompts_(prompts) {
    setWindowTitle(QString::fromUtf8("Moves \u2014 game #%1").arg(game_id));
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setMinimumSize(900, 520);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    header_ = data_label(this, QString());
    layout->addWidget(header_);

    // The column count comes from MOVES_COLUMNS, so the headers and the cells that moves_row gives
    // for each ply line up.
    table_ = new QTableWidget(0, static_cast<int>(MOVES_COLUMNS.size()), this);
    table_->setHorizontalHeaderLabels(moves_headers());
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole-row selection is what lets selection_text use selectedRows().
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->setAlternatingRowColors(true);
    table_->setStyleSheet(QStringLiteral("QTableWidget { alternate-background-color: %1; background-color: %2; }")
                              .arg(theme::get(QStringLiteral("mt_row_alt")), theme::get(QStringLiteral("panel_bg"))));
    // The table would otherwise copy its single current cell on Ctrl+C.
    table_->installEventFilter(this);
    layout->addWidget(table_, 1);

    auto* bottom = new QHBoxLayout;
    auto* hint = new QLabel(QStringLiteral("Tip: select rows and press Ctrl+C to copy into Excel."), this);
    hint->setStyleSheet(QStringLiteral("color: gray;"));
    bottom->addWidget(hint);
    bottom->addStretch(1);
    auto* copy = new QPushButton(QStringLiteral("Copy selected (Ctrl+C)"), this);
    auto* csv = new QPushButton(QStringLiteral("Export to CSV..."), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* b : {copy, csv, close}) {
        // Inside a QDialog a push button is auto-default, so Enter could press Copy, Export or
        // Close; this turns that off.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);
    connect(copy, &QPushButton::clicked, this, &MovesView::copy_selection);
    connect(csv, &QPushButton::clicked, this, &MovesView::export_csv);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* shortcut = new QShortcut(QKeySequence::Copy, this);
    // WindowShortcut makes Ctrl+C work with focus anywhere in the dialog. A key press on the table
    // itself is handled in eventFilter instead.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &MovesView::copy_selection);

    layout_prefs::restore_window(SCREEN, this, true);
}

bool MovesView::load() {
    Measurement game;
    try {
        // A new connection is opened for each load, and a missing file is refused rather than
        // created; any std::exception is shown and gives false.
        AnalysisDatabase db(db_path_, MissingFile::Refuse);
        game = db.get_game(game_id_);
    } catch (const std::exception& e) {
        prompts_.critical(this, QStringLiteral("Load failed"), QString::fromUtf8(e.what()));
        return false;
    }
    // An imported game that was never analysed has no plies; this case is reported as information,
    // not as an error.
    if (game.plies.empty()) {
        prompts_.information(this, QStringLiteral("No moves"),
                             QStringLiteral("This game has no per-move data yet.\n\nIt was imported but not "
                                            "analyzed. Run analysis on it from the Database view first."));
        return false;
    }
    plies_ = std::move(game.plies);
    header_->setText(moves_header_line(game));
    fill_table();
    return true;
}

void MovesView::fill_table() {
    // With sorting on, each setItem can re-sort the table in the middle of the fill and move later
    // cells of a row to other rows, so sorting stays off until every cell is in place.
    table_->setSortingEnabled(false);
    table_->setRowCount(static_cast<int>(plies_.size()));
    for (int r = 0; r < static_cast<int>(plies_.size()); ++r) {
        const auto cells = moves_row(plies_[static_cast<std::size_t>(r)]);
        for (int c = 0; c < static_cast<int>(cells.size()); ++c)
            table_->setItem(r, c, new MovesItem(cells[static_cast<std::size_t>(c)]));
    }
    table_->setSortingEnabled(true);
    // Rows start in ascending order of the first column, compared through MovesItem::operator<.
    table_->sortItems(0, Qt::AscendingOrder);
    table_->resizeColumnsToContents();
}

QString MovesView::header_line() const { return header_->text(); }

QString MovesView::selection_text() const {
    std::vector<int> rows;
    // With no rows selected, every row is copied. The row indices are then sorted, and since
    // sorting reorders the items themselves, index order is on-screen order.
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.push_back(index.row());
    if (rows.empty())
        for (int r = 0; r < table_->rowCount(); ++r) rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    std::vector<QStringList> lines;
    for (int r : rows) {
        QStringList cells;
        for (int c = 0; c < table_->columnCount(); ++c) {
            const QTableWidgetItem* item = table_->item(r, c);
            // An empty cell gives an empty string, so every line has exactly columnCount() fields
            // for moves_tsv.
            cells << (item ? item->text() : QString());
        }
        lines.push_back(cells);
    }
    return moves_tsv(lines);
}

void MovesView::copy_selection() { QApplication::clipboard()->setText(selection_text()); }

void MovesView::export_csv() {
    const QString path = save_file_of_kind(prompts_, this, QStringLiteral("Export moves to CSV"), dialog_folders::kCsv,
                                           QStringLiteral("moves_game_%1.csv").arg(game_id_),
                                           QStringLiteral("CSV files (*.csv);;All files (*.*)"));
    // An empty path means the save prompt was cancelled.
    if (path.isEmpty()) return;
    // write_moves_csv returns an error text on failure and nothing on success; the row count
    // reported on success is the number of plies.
    if (const auto error = write_moves_csv(path, game_id_, plies_)) {
        prompts_.critical(this, QStringLiteral("Export failed"), *error);
        return;
    }
    prompts_.information(this, QStringLiteral("Export complete"),
                         QStringLiteral("Wrote %1 rows to:\n%2").arg(plies_.size()).arg(path));
}

bool MovesView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copy_selection();
        // Returning true consumes the key press, so the table's own copy of only the current cell
        // never runs.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void MovesView::done(int result) {
    // The closed_ flag makes the geometry save happen once, however many times done() is reached.
    if (!closed_) {
        closed_ = true;
        layout_prefs::save_window(SCREEN, this);
    }
    QDialog::done(result);
}

}  // namespace analysis
