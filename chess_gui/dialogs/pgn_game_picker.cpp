/*
 * Shows the games of an indexed PGN file in a table and lets the user pick one. A PgnIndexModel
 * holds the games, a PgnGameFilter sits between it and the QTableView, and text typed in the
 * filter field goes to set_filter and clears the selection. Double-clicking a row or pressing
 * "Open game" runs open_current, which stores the row's game index in selected_index and accepts.
 * filter_games does the same matching over a plain list and returns the kept indices in file
 * order.
 */
#include "chess_gui/dialogs/pgn_game_picker.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QTableView>
#include <QVBoxLayout>

#include "chess_gui/pgn_index_model.h"
#include "chess_gui/widget_utils.h"

const QStringList PgnGamePicker::COLUMNS = PgnIndexModel::columns();

namespace {
// The header gives this column the spare width, and every other column can be resized by hand.
constexpr int kEventColumn = 5;
}

// An empty needle keeps every index. Otherwise a game is kept when its search text contains the
// needle: for three games where only the second matches, the result is {1}.
QList<int> filter_games(const QList<PgnIndexEntry>& games, const QString& filter) {
    const QString needle = pgn_index::needle(filter);
    QList<int> found;
    for (int i = 0; i < games.size(); ++i)
        if (needle.isEmpty() || pgn_index::search_text(games[i]).contains(needle)) found << i;
    return found;
}

PgnGamePicker::PgnGamePicker(const QList<PgnIndexEntry>& games, const QString& file_name, int current_index,
                             QWidget* parent)
    : QDialog(parent), selected_index(current_index), games_(new PgnIndexModel(games, this)) {
    setWindowTitle(QStringLiteral("Select game"));
    resize(760, 520);
    auto* column = new QVBoxLayout(this);

    QString title = QStringLiteral("%1 games").arg(games.size());
    if (!file_name.isEmpty()) title += QStringLiteral(" in ") + file_name;
    heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);  // a file name is not markup
    column->addWidget(heading);

    auto* filter_row = new QHBoxLayout;
    filter_row->addWidget(new QLabel(QStringLiteral("Filter:"), this));
    filter_edit = new QLineEdit(this);
    filter_edit->setPlaceholderText(QStringLiteral("player, event or ECO..."));
    filter_row->addWidget(filter_edit, 1);
    column->addLayout(filter_row);

    filtered = new PgnGameFilter(games_, this);
    table = new QTableView(this);
    table->setModel(filtered);
    set_up_row_table(table);
    // Rows of one height: the view never measures tens of thousands of rows.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setWordWrap(false);
    // Widths from the first screenful once, not from every row on every filter change.
    table->resizeColumnsToContents();
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(kEventColumn, QHeaderView::Stretch);
    connect(table, &QTableView::doubleClicked, this, [this] { open_current(); });
    column->addWidget(table, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* open = new QPushButton(QStringLiteral("Open game"), this);
    open->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(open, &QPushButton::clicked, this, &PgnGamePicker::open_current);
    buttons->addWidget(cancel);
    buttons->addWidget(open);
    column->addLayout(buttons);

    // The bounds check against the filtered row count means an index of -1, or one past the list,
    // selects nothing.
    if (current_index >= 0 && current_index < filtered->rowCount()) {
        table->selectRow(current_index);
        table->scrollTo(filtered->index(current_index, 0));
    }
    connect(filter_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        filtered->set_filter(text);
        // A filter picks no game itself: the row that was current may have gone.
        table->selectionModel()->clear();
    });
}

void PgnGamePicker::open_current() {
    const QModelIndex current = table->currentIndex();
    // With no current row the button does nothing and the dialog stays open.
    if (!current.isValid()) return;
    // The game index comes from the row's Qt::UserRole data rather than its row number, because
    // once a filter drops rows, row numbers no longer line up with games.
    selected_index = current.data(Qt::UserRole).toInt();
    accept();
}
