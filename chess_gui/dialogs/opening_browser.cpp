/*
 * Browses the opening reference through a tree whose rows carry an index into row_lines_, the
 * records that fill_tree() stored. Typing refills the tree. Picking a row runs row_chosen() and
 * show_line(), which set shown_, split the moves into moves_ and put ply_ at the end. The step
 * buttons move ply_, and redraw_preview() rebuilds the board from moves_ and ply_. The practise
 * button copies shown_ into practice_line and accepts.
 */
#include "chess_gui/dialogs/opening_browser.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTreeWidgetItemIterator>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "chess_gui/board_widget.h"
#include "chess_gui/opening_detail.h"
#include "chess_gui/opening_tree.h"
#include "chess_gui/theme.h"
#include "chess_gui/widget_utils.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Item data role in column 0 that holds a row's index into row_lines_; rows without a line of
// their own carry no such data.
constexpr int kLineRole = Qt::UserRole;
// Search text shorter than this, after trimming, shows the whole reference collapsed instead of a
// search result.
constexpr int kMinSearch = 2;

QPushButton* step_button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFixedWidth(52);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

OpeningBrowser::OpeningBrowser(QWidget* parent, const std::optional<chess::Board>& board) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Opening reference"));
    resize(fitting_window_size(this, {1080, 720}));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Opening reference"), this);
    QFont title_font = title->font();
    title_font.setPointSize(14);
    title_font.setBold(true);
    title->setFont(title_font);
    count_label = new QLabel(this);
    count_label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::get("ml_text_num")));
    header->addWidget(title);
    header->addStretch();
    header->addWidget(count_label);
    layout->addLayout(header);

    auto* find_row = new QHBoxLayout;
    search_edit = new QLineEdit(this);
    search_edit->setPlaceholderText(QStringLiteral("opening name, variation, or ECO code (e.g. Sicilian, B90)"));
    find_row->addWidget(new QLabel(QStringLiteral("Find:"), this));
    find_row->addWidget(search_edit, 1);
    layout->addLayout(find_row);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    tree = new QTreeWidget(splitter);
    tree->setHeaderLabels({QStringLiteral("Opening"), QStringLiteral("ECO")});
    tree->setColumnWidth(0, 340);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setStyleSheet(QStringLiteral("QTreeWidget { background: %1; }").arg(theme::get("panel_bg")));

    auto* right = new QWidget(splitter);
    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->setSpacing(8);
    preview = new BoardWidget(right);
    preview->interactive = false;
    right_layout->addWidget(preview, 1);
    auto* steps = new QHBoxLayout;
    first_button = step_button(QString::fromUtf8("|\u25c0"), right);
    back_button = step_button(QString::fromUtf8("\u25c0"), right);
    forward_button = step_button(QString::fromUtf8("\u25b6"), right);
    last_button = step_button(QString::fromUtf8("\u25b6|"), right);
    steps->addStretch();
    // ±999 mean "to the start" and "to the end": step() clamps ply_ into 0..moves_.size(), so from
    // ply 6 a step of -999 lands on 0 and 999 lands on the line's length.
    const std::pair<QPushButton*, int> step_plies[] = {
        {first_button, -999}, {back_button, -1}, {forward_button, 1}, {last_button, 999}};
    for (const auto& [button, plies] : step_plies) {
        steps->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, plies = plies] { step(plies); });
    }
    steps->addStretch();
    right_layout->addLayout(steps);
    detail = new QTextBrowser(right);
    detail->setMaximumHeight(150);
    right_layout->addWidget(detail);
    splitter->addWidget(tree);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 5);
    splitter->setSizes({400, 500});  // the board's own size hint would take more than its share
    layout->addWidget(splitter, 1);

    auto* bottom = new QHBoxLayout;
    hint_label = new QLabel(this);
    hint_label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::get("ml_text_num")));
    practise_button = new QPushButton(QStringLiteral("Practise against engine..."), this);
    practise_button->setEnabled(false);
    practise_button->setToolTip(
        QStringLiteral("Play this opening on from its final position, against the engine, from either side."));
    close_button = new QPushButton(QStringLiteral("Close"), this);
    bottom->addWidget(hint_label);
    bottom->addStretch();
    bottom->addWidget(practise_button);
    bottom->addWidget(close_button);
    layout->addLayout(bottom);

    connect(search_edit, &QLineEdit::textChanged, this, &OpeningBrowser::search_changed);
    connect(tree, &QTreeWidget::itemSelectionChanged, this, &OpeningBrowser::row_chosen);
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
    // show_line() sets shown_ and also enables this button, so the check only guards a click with
    // nothing shown.
    connect(practise_button, &QPushButton::clicked, this, [this] {
        if (!shown_) return;
        practice_line = shown_;
        accept();
    });

    fill_tree(openings::all_lines(), false);
    // A board with moves opens on its own line; a board at its start, or none, leaves the full
    // tree with nothing selected.
    if (board && !board->move_stack().empty()) reveal_game_line(*board);
}

void OpeningBrowser::fill_tree(const std::vector<openings::OpeningLine>& lines, bool expanded) {
    count_label->setText(opening_tree::count_text(int(lines.size())));
    // Refilling drops the selection without choosing anything else.
    const QSignalBlocker blocker(tree);
    tree->clear();
    row_lines_.clear();
    // Builds items depth first. Each row with a line moves that line into row_lines_ and stores
    // its position, so the first line met gets 0, the next 1, and so on; the tree and row_lines_
    // are cleared and refilled together so the indexes stay matched.
    std::function<QTreeWidgetItem*(opening_tree::Row&)> item_of = [&](opening_tree::Row& row) {
        auto* item = new QTreeWidgetItem({row.text, row.eco});
        if (row.line) {
            item->setData(0, kLineRole, int(row_lines_.size()));
            row_lines_.push_back(std::move(*row.line));
        }
        for (opening_tree::Row& child : row.children) item->addChild(item_of(child));
        return item;
    };
    QList<QTreeWidgetItem*> top;
    for (opening_tree::Row& row : opening_tree::build(lines)) top.append(item_of(row));
    tree->addTopLevelItems(top);
    if (expanded) tree->expandAll();
}

void OpeningBrowser::search_changed(const QString& text) {
    const QString needle = text.trimmed();
    // For example "B" or " B " shows the full reference collapsed, while "B9" lists the search
    // result expanded.
    if (needle.size() < kMinSearch)
        fill_tree(openings::all_lines(), false);
    else
        fill_tree(openings::search(needle), true);
}

void OpeningBrowser::row_chosen() {
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    // itemSelectionChanged also fires when the selection is cleared, and then the shown line stays
    // as it was.
    if (selected.isEmpty()) return;
    const QVariant index = selected.first()->data(0, kLineRole);
    // Rows without an index change nothing.
    if (index.isValid()) show_line(row_lines_[size_t(index.toInt())]);
}

void OpeningBrowser::show_line(const openings::OpeningLine& line) {
    shown_ = line;
    moves_ = line.uci.split(' ', Qt::SkipEmptyParts);
    // The preview starts at the line's last move: "e2e4 c7c5 g1f3" gives three moves and ply 3,
    // and SkipEmptyParts keeps doubled spaces from adding empty moves.
    ply_ = moves_.size();
    redraw_preview();
    practise_button->setEnabled(true);
    hint_label->setText(opening_detail::hint(moves_));
    const chess::Board end = openings::board_for(line);
    const opening_detail::Colours colours{theme::get("ml_text_num"), theme::get("ml_text_eval"), theme::get("book_bar")};
    detail->setHtml(opening_detail::html(line, openings::stats_for(end), openings::continuations(moves_), colours));
}

void OpeningBrowser::step(int plies) {
    if (!shown_) return;
    // From ply 3 of a three-move line, forward stays at 3 and back goes to 2.
    ply_ = std::clamp(ply_ + plies, 0, int(moves_.size()));
    redraw_preview();
}

void OpeningBrowser::redraw_preview() {
    const chess::Board board = opening_detail::preview(moves_, ply_);
    preview->set_board(board);
    preview->set_last_move(board.peek());
}

void OpeningBrowser::reveal_game_line(const chess::Board& board) {
    const std::optional<openings::OpeningLine> line = openings::classify(board);
    if (!line) return;
    // Setting the text is not blocked, so search_changed() first refills the tree with the search
    // result for this opening's name, or with the full tree if the name is shorter than
    // kMinSearch. The loop below then walks that tree.
    search_edit->setText(line->opening);
    const QString wanted = opening_tree::child_text(*line);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem* item = *it;
        const QVariant index = item->data(0, kLineRole);
        if (item->text(0) != wanted || !index.isValid()) continue;
        if (!opening_tree::same_line(row_lines_[size_t(index.toInt())], *line)) continue;
        // Making the row current selects it, which runs row_chosen() and show_line() through the
        // selection signal.
        tree->setCurrentItem(item);
        tree->scrollToItem(item);
        return;
    }
    // When no row matches both the text and the line, the line is shown with no tree row selected.
    show_line(*line);
}
