/*
 * Holds the puzzle-set library window. It keeps a PuzzleDatabase on the default path for its whole
 * life and fills its table from the store's set rows. The table is refreshed after every import,
 * removal or training run. Each action finds the chosen set through the first cell of the current
 * row, whose user-role data holds the set id. Import parses the PGN first, refuses files that look
 * like game collections, asks before replacing a set of the same name and then adds it; training
 * goes through run_trainer. Store errors are shown through the prompts object and leave the window
 * open, and done closes the store.
 */
#include "chess_gui/training/sets_dialog.h"

#include "chess_gui/dialog_folders.h"
#include "chess_gui/training/puzzle_database.h"
#include "chess_gui/training/tactics_dialog.h"
#include "chess_gui/ui_prompts.h"
#include "chess_gui/widget_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The order must match the cells that fill_table builds for each row.
const QStringList TrainingSets::COLUMNS{"Set", "Puzzles", "Tried", "Solved", "Average", "Imported"};

namespace {

// The count line always appears; each other line appears only when its counter is above zero.
QString imported_text(const ImportReport& report) {
    QStringList lines{QStringLiteral("%1 puzzles imported.").arg(report.count())};
    if (report.unsolved > 0)
        lines << QStringLiteral("%1 carry no stored solution, so the engine will judge your move on those.")
                     .arg(report.unsolved);
    if (report.skipped_games > 0)
        lines << QStringLiteral("%1 entries skipped as games.").arg(report.skipped_games);
    if (report.skipped_no_solution > 0)
        lines << QStringLiteral("%1 skipped as damaged (position but no solution).").arg(report.skipped_no_solution);
    return lines.join('\n');
}

// Explains the refusal with both counts and points the user to opening the file as a game
// collection.
QString not_a_set_text(const QString& file_name, const ImportReport& report) {
    return file_name + QStringLiteral(" doesn't look like a set of tactical positions.\n\n") +
           QStringLiteral("Found %1 usable position(s) but skipped %2 entries that are complete games.\n\n")
               .arg(report.count())
               .arg(report.skipped_games) +
           QString::fromUtf8("Puzzle files hold set-up positions with short solutions. This looks like a game "
                             "collection \u2014 open it with File \u2192 Open PGN instead.");
}

}  // namespace

// The store is built in the initialiser list, so an open failure throws before any widget exists.
TrainingSets::TrainingSets(const QString& engine_path, QWidget* parent, UiPrompts* prompts)
    : QDialog(parent), engine_path_(engine_path), prompts_(prompts),
      store_(std::make_unique<PuzzleDatabase>(puzzles::default_db_path())) {
    setWindowTitle(QStringLiteral("Tactics training"));
    resize(760, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    auto* intro = new QLabel(QString::fromUtf8(
        "Pick a set and press Train. A wrong move never ends a puzzle \u2014 you can try again, and the solution "
        "is always available. Import PGN adds your own collections of tactical positions."));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    table = new QTableWidget(0, COLUMNS.size());
    table->setHorizontalHeaderLabels(COLUMNS);
    set_up_row_table(table);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Double-clicking any cell trains the set of the current row.
    connect(table, &QTableWidget::cellDoubleClicked, this, [this] { train(); });
    layout->addWidget(table, 1);

    auto* buttons = new QHBoxLayout;
    import_button = new QPushButton(QStringLiteral("Import PGN..."));
    remove_button = new QPushButton(QStringLiteral("Remove set"));
    train_button = new QPushButton(QStringLiteral("Train"));
    close_button = new QPushButton(QStringLiteral("Close"));
    train_button->setDefault(true);
    buttons->addWidget(import_button);
    buttons->addWidget(remove_button);
    buttons->addStretch(1);
    buttons->addWidget(train_button);
    buttons->addWidget(close_button);
    layout->addLayout(buttons);
    connect(import_button, &QPushButton::clicked, this, [this] { import_pgn(); });
    connect(remove_button, &QPushButton::clicked, this, [this] { remove_set(); });
    connect(train_button, &QPushButton::clicked, this, [this] { train(); });
    // Close goes through accept, so it too ends in done.
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);

    // The default trainer runs modally, and only on the store's path, so it works with its own
    // connection.
    run_trainer = [this](const QString& store_path, qint64 set_id, const QString& name, const QString& engine) {
        TacticsTrainer trainer(store_path, set_id, name, engine, this);
        trainer.exec();
    };

    // At every opening, so a shipped set the user removed comes back (without its results).
    {
        // The busy cursor lasts only for the bundled import; import errors are swallowed so the
        // window still opens.
        BusyCursor busy;
        try {
            store_->import_bundled_sets();
        } catch (const std::exception&) {
            // The library opens with what the store holds.
        }
    }
    // The table is filled after the bundled import, so a restored set shows at once.
    fill_table();
}

TrainingSets::~TrainingSets() = default;

// Falls back to standard_prompts when none was given.
UiPrompts& TrainingSets::prompts() const { return prompts_ ? *prompts_ : standard_prompts(); }

// A closed store gives an empty table; a store error gives a warning and an empty table.
void TrainingSets::fill_table() {
    std::vector<PuzzleSetRow> rows;
    try {
        if (store_->is_open())
            rows = store_->sets();
    } catch (const std::exception& e) {
        prompts().warning(this, QStringLiteral("Tactics training"), QString::fromUtf8(e.what()));
    }
    // Setting the count to zero first drops the old items before the new rows are built.
    table->setRowCount(0);
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const PuzzleSetRow& row = rows[std::size_t(r)];
        const QStringList cells{row.name,
                                QString::number(row.n_puzzles),
                                QString::number(row.attempted),
                                QString::number(row.solved),
                                puzzles::percent_text(row.avg_score),
                                row.imported_at.left(10)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Every cell of a row stores the set id, but selected reads it only from column 0.
            item->setData(Qt::UserRole, row.id);
            if (c > 0)
                item->setTextAlignment(Qt::AlignCenter);
            table->setItem(r, c, item);
        }
    }
    // With no rows, Train and Remove are disabled. Otherwise the first row is selected, so
    // selected has a current row.
    const bool any = !rows.empty();
    train_button->setEnabled(any);
    remove_button->setEnabled(any);
    if (any)
        table->selectRow(0);
}

// Returns id 0 and an empty name when no row is current or its first cell is missing; callers
// treat id 0 as no selection.
std::pair<qint64, QString> TrainingSets::selected() const {
    const int row = table->currentRow();
    const QTableWidgetItem* item = row >= 0 ? table->item(row, 0) : nullptr;
    if (!item)
        return {0, QString()};
    return {item->data(Qt::UserRole).toLongLong(), item->text()};
}

void TrainingSets::import_pgn() {
    const QString path = open_file_of_kind(prompts(), this, QStringLiteral("Import puzzle PGN"), dialog_folders::kPgn,
                                           QStringLiteral("PGN Files (*.pgn);;All Files (*)"));
    // An empty path means the user cancelled the file dialog.
    if (path.isEmpty())
        return;
    ImportReport report;
    {
        BusyCursor busy;
        // A parse error stops the import before the store is touched.
        try {
            report = puzzles::parse_puzzle_pgn(path);
        } catch (const std::exception& e) {
            prompts().critical(this, QStringLiteral("Import failed"), QString::fromUtf8(e.what()));
            return;
        }
    }
    if (!report.looks_like_puzzle_set()) {
        prompts().warning(this, QStringLiteral("Not a puzzle set"), not_a_set_text(QFileInfo(path).fileName(), report));
        return;
    }
    // The set name comes from the file path, so importing the same file again hits the replace
    // question.
    const QString name = puzzles::set_name_for(path);
    try {
        // Replacing a set erases its results: the user agrees first.
        if (store_->has_set(name) &&
            !prompts().question(this, QStringLiteral("Replace set"),
                                QStringLiteral("A set named '%1' exists. Replace it? Its scores will be erased.")
                                    .arg(name)))
            return;
        store_->add_set(name, path, report.puzzles);
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("Import failed"), QString::fromUtf8(e.what()));
        return;
    }
    // The table is refreshed before the summary, so the new set is already listed behind the
    // message.
    fill_table();
    prompts().information(this, QStringLiteral("Imported"), imported_text(report));
}

void TrainingSets::remove_set() {
    const auto [id, name] = selected();
    // Returns when nothing is selected.
    if (id == 0)
        return;
    if (!prompts().question(this, QStringLiteral("Remove set"), QStringLiteral("Remove '%1' and its scores?").arg(name)))
        return;
    try {
        store_->delete_set(id);
    } catch (const std::exception& e) {
        prompts().warning(this, QStringLiteral("Remove set"), QString::fromUtf8(e.what()));
    }
    // The table is refreshed even when deletion failed, so it shows what the store now holds.
    fill_table();
}

void TrainingSets::train() {
    const auto [id, name] = selected();
    if (id == 0)
        return;
    try {
        if (run_trainer)
            run_trainer(store_->path(), id, name, engine_path_);
    } catch (const std::exception& e) {
        // The trainer opens its own connection; one that fails leaves the library as it was.
        prompts().warning(this, QStringLiteral("Tactics training"), QString::fromUtf8(e.what()));
    }
    // The refresh picks up the scores and attempts the training run left in the store.
    fill_table();
}

// Errors from closing are ignored so the window still closes; QDialog::done runs in every case.
void TrainingSets::done(int result) {
    if (store_) {
        try {
            store_->close();
        } catch (const std::exception&) {
        }
    }
    QDialog::done(result);
}
