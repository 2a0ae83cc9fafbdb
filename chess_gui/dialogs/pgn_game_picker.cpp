#include "chess_gui/dialogs/pgn_game_picker.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "chess_gui/theme.h"

const QStringList PgnGamePicker::COLUMNS = {QStringLiteral("#"),     QStringLiteral("White"),
                                            QStringLiteral("Black"), QStringLiteral("Result"),
                                            QStringLiteral("Date"),  QStringLiteral("Event"),
                                            QStringLiteral("ECO")};

namespace {
constexpr int kEventColumn = 5;
}

QList<int> filter_games(const QList<PgnIndexEntry>& games, const QString& filter) {
    const QString needle = filter.trimmed().toLower();
    QList<int> found;
    for (int i = 0; i < games.size(); ++i) {
        const PgnIndexEntry& g = games[i];
        if (needle.isEmpty() || g.white.toLower().contains(needle) || g.black.toLower().contains(needle) ||
            g.event.toLower().contains(needle) || g.eco.toLower().contains(needle))
            found << i;
    }
    return found;
}

PgnGamePicker::PgnGamePicker(const QList<PgnIndexEntry>& games, const QString& file_name, int current_index,
                             QWidget* parent)
    : QDialog(parent), selected_index(current_index), games_(games) {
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

    table = new QTableWidget(0, COLUMNS.size(), this);
    table->setHorizontalHeaderLabels(COLUMNS);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAlternatingRowColors(true);
    table->setStyleSheet(QStringLiteral("QTableWidget { background: %1; alternate-background-color: %2; }")
                             .arg(theme::get(QStringLiteral("panel_bg")), theme::get(QStringLiteral("mt_row_alt"))));
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(kEventColumn, QHeaderView::Stretch);
    connect(table, &QTableWidget::cellDoubleClicked, this, [this] { open_current(); });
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

    fill(filter_games(games_, QString()));
    if (current_index >= 0 && current_index < table->rowCount()) {
        table->selectRow(current_index);
        table->scrollToItem(table->item(current_index, 0));
    }
    connect(filter_edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { fill(filter_games(games_, text)); });
}

void PgnGamePicker::fill(const QList<int>& indices) {
    table->setRowCount(0);
    table->setRowCount(indices.size());
    for (int row = 0; row < indices.size(); ++row) {
        const int index = indices[row];
        const PgnIndexEntry& g = games_[index];
        const QString cells[] = {QString::number(index + 1), g.white, g.black, g.result, g.date, g.event, g.eco};
        for (int c = 0; c < COLUMNS.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setData(Qt::UserRole, index);
            if (c == 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(row, c, item);
        }
    }
}

void PgnGamePicker::open_current() {
    const int row = table->currentRow();
    if (row < 0 || !table->item(row, 0)) return;
    selected_index = table->item(row, 0)->data(Qt::UserRole).toInt();
    accept();
}
