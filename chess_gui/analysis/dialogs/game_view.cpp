/*
 * Builds the game view: a board panel, two player panels, an alternatives table, a move list and
 * an aggregates strip, laid out in four splitters whose sizes and lock come from layout_prefs.
 * GameView keeps one model_ that holds the loaded game, the current ply, any exploration line and
 * the annotation cache. set_measurement must run first; after that go_to_ply and the exploration
 * handlers change the model and then repaint each panel from it. Panel clicks arrive as signals
 * and are routed back into the model. Edited marks and annotations are written to the database
 * only while the view is bound to both a path and a game id.
 */
#include "chess_gui/analysis/dialogs/game_view.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/dialogs/moves_view.h"
#include "chess_gui/analysis/game_view_figures.h"
#include "chess_gui/analysis/value_format.h"
#include "chess_gui/board_widget.h"
#include "chess_gui/layout_prefs.h"
#include "chess_gui/move_list_widget.h"
#include "chess_gui/panel_header.h"
#include "chess_gui/widget_utils.h"
#include "chess_gui/ui_prompts.h"

namespace analysis {

namespace {

// This is the fixed base size for the figure tables. Passing it explicitly makes zoom scale from
// this value instead of from the table's inherited font.
constexpr int TABLE_BASE_PT = 9;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Cells that show data only: no editing, no selection, no focus.
QTableWidget* make_figure_table(const QStringList& headers, int rows, QWidget* parent) {
    auto* table = new QTableWidget(rows, headers.size(), parent);
    table->setHorizontalHeaderLabels(headers);
    set_up_row_table(table);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Leaves room for every row plus the header row and 4 pixels. For example, 5 rows with
    // 30-pixel sections give 6*30+4 = 184.
    table->setMinimumHeight((rows + 1) * table->verticalHeader()->defaultSectionSize() + 4);
    return table;
}

void fill_row(QTableWidget* table, int row, const QStringList& cells) {
    // Writes only as many cells as both the list and the column count allow; extra strings are
    // ignored.
    for (int c = 0; c < cells.size() && c < table->columnCount(); ++c) {
        QTableWidgetItem* item = table->item(row, c);
        // A new item gets only ItemIsEnabled, so it can be neither selected nor edited. An
        // existing item keeps its flags and only gets new text.
        if (!item) {
            item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled);
            table->setItem(row, c, item);
        }
        item->setText(cells[c]);
    }
}

QPushButton* no_focus(QPushButton* button) {
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

QLabel* make_label(const QString& text, bool bold, int base_pt, bool selectable, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain-text format stops player names and move texts from being interpreted as rich text.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(bold);
    font.setPointSize(base_pt);
    label->setFont(font);
    if (selectable) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setCursor(Qt::IBeamCursor);
    }
    return label;
}

// --- ClickableFrame, FontScaler ---------------------------------------------------------

ClickableFrame::ClickableFrame(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    setCursor(Qt::PointingHandCursor);
}

void ClickableFrame::mousePressEvent(QMouseEvent* event) {
    // The event is still passed on to QFrame after the signal, so the default handling runs as
    // well.
    if (event->button() == Qt::LeftButton) emit clicked();
    QFrame::mousePressEvent(event);
}

void ClickableFrame::childEvent(QChildEvent* event) {
    // Every widget child that joins the frame, including labels created with the frame as parent,
    // gets the frame as event filter. This lets a press on a child be seen here.
    if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
    QFrame::childEvent(event);
}

bool ClickableFrame::eventFilter(QObject* watched, QEvent* event) {
    // Only a selectable label keeps the press; any other child passes it on to the frame.
    const auto* label = qobject_cast<QLabel*>(watched);
    if (label && (label->textInteractionFlags() & Qt::TextSelectableByMouse) &&
        event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        emit clicked();
    // Returns the base result rather than true, so the selectable label still receives the press
    // and can select text.
    return QFrame::eventFilter(watched, event);
}

int FontScaler::point_size(double base_pt, int tenths) {
    // Scales the base by tenths/10, rounds half to even, then raises the result to MIN_POINT_SIZE
    // if lower. For example, base 9 at 12 tenths gives 10.8, which becomes 11; at 5 tenths it
    // gives 4.5, which becomes 4 before the floor.
    return std::max(MIN_POINT_SIZE, static_cast<int>(round_half_even(base_pt * tenths / 10.0)));
}

void FontScaler::register_widget(QWidget* widget, std::optional<double> base_pt) {
    const int present = widget->font().pointSize();
    // The base is the given one, else the widget's point size, else 9 when pointSize() reports -1
    // for a pixel-sized font. The current zoom is applied at once, so a late registration matches
    // the others.
    widgets_.append({widget, base_pt.value_or(present > 0 ? present : 9)});
    QFont font = widget->font();
    font.setPointSize(point_size(widgets_.last().second, tenths_));
    widget->setFont(font);
}

void FontScaler::zoom_in() {
    // The level is clamped at MAX_TENTHS, and apply() runs even when it did not change.
    tenths_ = std::min(MAX_TENTHS, tenths_ + 1);
    apply();
}

void FontScaler::zoom_out() {
    tenths_ = std::max(MIN_TENTHS, tenths_ - 1);
    apply();
}

void FontScaler::apply() {
    // Each widget is recomputed from its own stored base, so repeated zooming never compounds
    // rounding. Entries whose widget is null are skipped.
    for (const auto& [widget, base] : widgets_) {
        if (!widget) continue;
        QFont font = widget->font();
        font.setPointSize(point_size(base, tenths_));
        widget->setFont(font);
    }
}

// --- PlayerPanel --------------------------------------------------------------------------

PlayerPanel::PlayerPanel(const QString& side, const QString& title, QWidget* parent)
    : QWidget(parent), side_(side) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(new PanelHeader(title, [this] { scaler_.zoom_in(); }, [this] { scaler_.zoom_out(); }, this));
    name_ = make_label(MISSING_VALUE, true, 14, true, this);
    scaler_.register_widget(name_);
    layout->addWidget(name_);

    auto* values = new QHBoxLayout;
    values->setSpacing(24);
    // Each caption gets a frame with a head, value and detail label. Only the Best Move and Played
    // Move frames are ClickableFrame.
    for (const char* caption : {"Best Move", "Played Move", "GSR", "Opening Knowledge", "Analytical Skills"}) {
        const bool clickable = QLatin1String(caption) == QLatin1String("Best Move") ||
                               QLatin1String(caption) == QLatin1String("Played Move");
        QFrame* frame = clickable ? new ClickableFrame(this) : new QFrame(this);
        auto* column = new QVBoxLayout(frame);
        column->setContentsMargins(4, 2, 4, 2);
        column->setSpacing(2);
        QLabel* head = make_label(caption, true, 9, false, frame);
        QLabel* value = make_label(MISSING_VALUE, true, 11, true, frame);
        QLabel* detail = make_label(MISSING_VALUE, false, 9, true, frame);
        if (QLatin1String(caption) == QLatin1String("GSR")) {
            detail->setWordWrap(true);
            detail->setMaximumWidth(160);
        }
        for (QLabel* label : {head, value, detail}) {
            column->addWidget(label);
            scaler_.register_widget(label);
        }
        values->addWidget(frame);
        // Maps a caption to its value and detail labels, which value_label and detail_label later
        // find by linear search.
        columns_.append({caption, {value, detail}});
        // These two captions are exactly the ones built as ClickableFrame above, so the casts
        // match the objects.
        if (QLatin1String(caption) == QLatin1String("Best Move")) best_frame_ = static_cast<ClickableFrame*>(frame);
        if (QLatin1String(caption) == QLatin1String("Played Move"))
            played_frame_ = static_cast<ClickableFrame*>(frame);
    }
    values->addStretch(1);
    layout->addLayout(values);
    connect(best_frame_, &ClickableFrame::clicked, this, [this] {
        // At ply 0 there is no move, so a click emits nothing.
        if (current_ply_ > 0) emit best_move_clicked(current_ply_);
    });
    connect(played_frame_, &ClickableFrame::clicked, this, [this] {
        if (current_ply_ > 0) emit played_move_clicked(current_ply_);
    });

    auto* tables = new QHBoxLayout;
    tables->setSpacing(16);
    // Both tables are filled with row labels and MISSING_VALUE before any game loads.
    assessment_ = make_figure_table({"Assessment", "Count", "%"}, static_cast<int>(ASSESSMENT_ORDER.size()), this);
    phase_ = make_figure_table({"Phase", "Plies", "Strength"}, static_cast<int>(PHASE_ROWS.size()), this);
    for (std::size_t i = 0; i < ASSESSMENT_ORDER.size(); ++i)
        fill_row(assessment_, static_cast<int>(i), {ASSESSMENT_ORDER[i], MISSING_VALUE, MISSING_VALUE});
    for (std::size_t i = 0; i < PHASE_ROWS.size(); ++i)
        fill_row(phase_, static_cast<int>(i), {PHASE_ROWS[i], MISSING_VALUE, MISSING_VALUE});
    for (QTableWidget* table : {assessment_, phase_}) {
        scaler_.register_widget(table, TABLE_BASE_PT);
        tables->addWidget(table);
    }
    layout->addLayout(tables);
    layout->addStretch(1);
}

QLabel* PlayerPanel::value_label(const QString& caption) const {
    // Returns nullptr for an unknown caption. set_measurement and set_current_ply dereference the
    // result directly, so they may pass only the five captions built above.
    for (const auto& column : columns_)
        if (column.first == caption) return column.second.first;
    return nullptr;
}

QLabel* PlayerPanel::detail_label(const QString& caption) const {
    for (const auto& column : columns_)
        if (column.first == caption) return column.second.second;
    return nullptr;
}

void PlayerPanel::set_measurement(const Measurement& m) {
    measurement_ = m;
    // The figures are computed for this panel's side string, as given to the constructor.
    const PlayerPanelFigures f = player_panel_figures(m, side_.toStdString());
    name_->setText(f.name);
    value_label("GSR")->setText(f.gsr);
    detail_label("GSR")->setText(f.gsr_caption);
    value_label("Opening Knowledge")->setText(f.opening_knowledge);
    value_label("Analytical Skills")->setText(f.analytical_skills);
    // Only as many rows as the figures supply are rewritten; any rows past them keep their earlier
    // text.
    for (std::size_t i = 0; i < f.assessment_rows.size(); ++i)
        fill_row(assessment_, static_cast<int>(i), f.assessment_rows[i]);
    for (std::size_t i = 0; i < f.phase_rows.size(); ++i) fill_row(phase_, static_cast<int>(i), f.phase_rows[i]);
    // A new game shows its start, so the move columns are reset to ply 0.
    set_current_ply(0);
}

void PlayerPanel::set_current_ply(int k) {
    current_ply_ = k;
    // Until a measurement is set, all four move texts are MISSING_VALUE.
    const PlyMoveTexts texts = measurement_ ? ply_move_texts(*measurement_, k, side_.toStdString())
                                            : PlyMoveTexts{MISSING_VALUE, MISSING_VALUE, MISSING_VALUE, MISSING_VALUE};
    value_label("Best Move")->setText(texts.best_eval);
    detail_label("Best Move")->setText(texts.best_move);
    value_label("Played Move")->setText(texts.played_eval);
    detail_label("Played Move")->setText(texts.played_move);
}

// --- AggregatesStrip ----------------------------------------------------------------------

AggregatesStrip::AggregatesStrip(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(40);
    grid->setVerticalSpacing(4);
    grid->setContentsMargins(12, 8, 12, 8);
    const char* captions[] = {"Games:", "Strength:", "ELO:"};
    // Row 0 is White and row 1 is Black. Column 0 holds the name, captions sit in columns 1, 3 and
    // 5, and their values sit in columns 2, 4 and 6.
    for (int row = 0; row < 2; ++row) {
        cells_[row][0] = make_label(MISSING_VALUE, true, 11, true, this);
        scaler_.register_widget(cells_[row][0]);
        grid->addWidget(cells_[row][0], row, 0);
        for (int i = 0; i < 3; ++i) {
            QLabel* caption = make_label(captions[i], true, 10, false, this);
            cells_[row][i + 1] = make_label(MISSING_VALUE, true, 10, true, this);
            scaler_.register_widget(caption);
            scaler_.register_widget(cells_[row][i + 1]);
            grid->addWidget(caption, row, 1 + 2 * i);
            grid->addWidget(cells_[row][i + 1], row, 2 + 2 * i);
        }
    }
    // Column 7 is empty, so its stretch takes the spare width and keeps the pairs packed to the
    // left.
    grid->setColumnStretch(7, 1);
}

void AggregatesStrip::set_aggregates(const std::optional<PlayerStats>& white, const std::optional<PlayerStats>& black,
                                     const QString& white_name, const QString& black_name) {
    const std::optional<PlayerStats>* stats[] = {&white, &black};
    const QString names[] = {white_name, black_name};
    for (int row = 0; row < 2; ++row) {
        cells_[row][0]->setText(names[row]);
        if (!*stats[row]) continue;  // a side without figures keeps what it showed
        // Indexes three strings, one per caption, from aggregate_texts.
        const QStringList texts = aggregate_texts(**stats[row]);
        for (int i = 0; i < 3; ++i) cells_[row][i + 1]->setText(texts[i]);
    }
}

// --- MoveListPanel ------------------------------------------------------------------------

MoveListPanel::MoveListPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    list_ = new MoveListWidget(this);
    // This header zooms the list widget itself rather than through a FontScaler.
    layout->addWidget(new PanelHeader("Move list", [this] { list_->zoom_in(); }, [this] { list_->zoom_out(); }, this));
    auto* row = new QHBoxLayout;
    table_button_ = new QPushButton(QString::fromUtf8("Open ply-by-ply table\u2026"), this);
    table_button_->setToolTip(
        "Open a sortable table with one row per ply: played move, engine best move, eval, eval loss, phase, "
        "assessment, and strength. Supports Ctrl+C copy and CSV export.");
    // Stays disabled until set_table_enabled. GameView enables it only when bound to a database
    // game.
    table_button_->setEnabled(false);
    row->addWidget(table_button_);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(list_, 1);
    connect(table_button_, &QPushButton::clicked, this, &MoveListPanel::open_table_requested);
    connect(list_, &MoveListWidget::move_clicked, this, &MoveListPanel::move_clicked);
    connect(list_, &MoveListWidget::annotation_changed, this, &MoveListPanel::annotation_changed);
}

void MoveListPanel::populate(const std::optional<Measurement>& m, const AnnotationCache* cache) {
    list_->clear_moves();
    // The list is cleared first, so without a measurement it stays empty.
    if (!m) return;
    // The widget escapes the header itself.
    list_->set_game_header(q(m->white) + " vs " + q(m->black));
    if (!m->eco.empty()) list_->set_opening(q(m->eco), q(m->opening));
    QList<MoveRecord> records;
    for (std::size_t i = 0; i < m->plies.size(); ++i) {
        const PlyMeasurement& p = m->plies[i];
        MoveRecord record;
        record.san = q(p.played_san);
        record.eval = signed_two_decimals(p.played_eval_pawns);
        // Cache entry 0 belongs to the start position, so the move at index i reads entry i+1; for
        // example, the first move reads cache[1]. Moves past the cache's end get no comment or
        // NAGs.
        if (cache && i + 1 < cache->size()) {
            record.comment = (*cache)[i + 1].comment;
            record.nags = (*cache)[i + 1].nags;
        }
        records.append(record);
    }
    // A game is shown from its start; one render of the whole record.
    list_->set_moves(records, 0);
}

void MoveListPanel::set_current_ply(int k) {
    // The same ply again would only render the whole record once more.
    if (k != list_->current_ply) list_->set_current_ply(k);
}

void MoveListPanel::set_table_enabled(bool enabled) { table_button_->setEnabled(enabled); }

// --- AlternativesPanel --------------------------------------------------------------------

AlternativesPanel::AlternativesPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(new PanelHeader("Alternatives at current ply", [this] { zoom_in(); }, [this] { zoom_out(); },
                                      this));
    table_ = new QTableWidget(0, 3, this);
    table_->setHorizontalHeaderLabels({"Move", "Eval", "Loss"});
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    set_up_row_table(table_);
    table_->setToolTip("Click a move to play it on the board as an exploration line");
    layout->addWidget(table_, 1);
    // Clicks on rows outside rows_ are ignored, and only a choosable row with a non-empty move
    // emits move_chosen.
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (row < 0 || row >= static_cast<int>(rows_.size())) return;
        const AlternativeRow& chosen = rows_[static_cast<std::size_t>(row)];
        if (chosen.choosable && !chosen.move.isEmpty()) emit move_chosen(chosen.move);
    });
}

void AlternativesPanel::show_for_ply(const PlyMeasurement* ply) {
    rows_ = alternative_rows(ply);
    // clearContents deletes the old items, so fill_row creates fresh enabled-only cells. The loop
    // below then makes each cell selectable; it assumes every row got all three cells.
    table_->clearContents();
    table_->setRowCount(static_cast<int>(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i)
        fill_row(table_, static_cast<int>(i), {rows_[i].move, rows_[i].eval, rows_[i].loss});
    for (int r = 0; r < table_->rowCount(); ++r)
        for (int c = 0; c < 3; ++c) table_->item(r, c)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

void AlternativesPanel::set_table_pt(int pt) {
    QFont font = table_->font();
    // The size is floored at MIN_TABLE_PT. The zoom methods step one point from the current size,
    // so zooming out at the floor changes nothing.
    font.setPointSize(std::max(MIN_TABLE_PT, pt));
    table_->setFont(font);
}

void AlternativesPanel::zoom_in() { set_table_pt(table_->font().pointSize() + 1); }
void AlternativesPanel::zoom_out() { set_table_pt(table_->font().pointSize() - 1); }

// --- BoardPanel ---------------------------------------------------------------------------

BoardPanel::BoardPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);

    auto* header_row = new QHBoxLayout;
    header_row->addWidget(new PanelHeader("Board", [this] { scaler_.zoom_in(); }, [this] { scaler_.zoom_out(); }, this),
                          1);
    // The button sends this board's FEN out through GameView's analyse_position_requested signal.
    analyse_button = no_focus(new QPushButton("Analyse position", this));
    analyse_button->setToolTip("Send the position currently on this board to the main window and start engine "
                               "analysis there");
    header_row->addWidget(analyse_button);
    board = new BoardWidget(this);
    const QPair<const char*, const char*> zooms[] = {{"\u2212", "Zoom board out"}, {"+", "Zoom board in"}};
    for (const auto& [text, tip] : zooms) {
        QPushButton* button = no_focus(new QPushButton(QString::fromUtf8(text), this));
        button->setFixedSize(28, 22);
        button->setStyleSheet(QStringLiteral("padding: 0px;"));  // the sign fits the small button
        button->setToolTip(tip);
        header_row->addWidget(button);
        // The two buttons are told apart by their text, so the "+" button zooms in and the
        // minus-sign button zooms out.
        if (QLatin1String(text) == QLatin1String("+"))
            connect(button, &QPushButton::clicked, board, &BoardWidget::zoom_in);
        else
            connect(button, &QPushButton::clicked, board, &BoardWidget::zoom_out);
    }
    layout->addLayout(header_row);
    layout->addWidget(board, 1);

    exploration_bar = new QWidget(this);
    auto* bar = new QHBoxLayout(exploration_bar);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(6);
    exploration_label = make_label(QString(), false, 9, true, exploration_bar);
    exploration_label->setWordWrap(true);
    scaler_.register_widget(exploration_label);
    back_one_button = no_focus(new QPushButton("Back one", exploration_bar));
    return_button = no_focus(new QPushButton("Return to game", exploration_bar));
    bar->addWidget(exploration_label, 1);
    bar->addWidget(back_one_button);
    bar->addWidget(return_button);
    // The bar stays hidden until show_exploration finds the model exploring.
    exploration_bar->hide();
    layout->addWidget(exploration_bar);

    auto* steps = new QHBoxLayout;
    steps->setSpacing(8);
    steps->addStretch(1);
    // The buttons are appended as first, back, forward and last. GameView wires step_buttons by
    // index 0 to 3, so this order is relied upon.
    for (const char* text : {"|\u25C0", "\u25C0", "\u25B6", "\u25B6|"}) {
        QPushButton* button = no_focus(new QPushButton(QString::fromUtf8(text), this));
        button->setMinimumSize(64, 38);
        QFont font = button->font();
        font.setPointSize(12);
        font.setBold(true);
        button->setFont(font);
        steps->addWidget(button);
        step_buttons.append(button);
    }
    steps->addStretch(1);
    layout->addLayout(steps);
}

// --- GameView -----------------------------------------------------------------------------

GameView::GameView(QWidget* parent, UiPrompts* prompts)
    : QWidget(parent), prompts_(prompts ? *prompts : standard_prompts()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* strip = new QHBoxLayout;
    strip->addStretch(1);
    lock_box_ = new QCheckBox("Lock layout", this);
    lock_box_->setToolTip("Freeze splitter positions so accidental drags don't disturb your preferred arrangement "
                          "on this screen.");
    strip->addWidget(lock_box_);
    layout->addLayout(strip);

    main_split_ = new QSplitter(Qt::Horizontal, this);
    board_panel_ = new BoardPanel(main_split_);
    right_split_ = new QSplitter(Qt::Horizontal, main_split_);
    players_split_ = new QSplitter(Qt::Vertical, right_split_);
    // Each side's tables are taller than half a small screen: a panel scrolls
    // rather than push the strip below out of the window.
    white_ = new PlayerPanel("white", "White");
    black_ = new PlayerPanel("black", "Black");
    // Each player panel is added wrapped by scroll_vertically, not directly.
    for (PlayerPanel* panel : {white_, black_}) players_split_->addWidget(scroll_vertically(panel, players_split_));
    notation_split_ = new QSplitter(Qt::Vertical, right_split_);
    alternatives_ = new AlternativesPanel(notation_split_);
    move_list_ = new MoveListPanel(notation_split_);
    // Sets stretch for the first and second child of each splitter; for example, the board gets 3
    // parts of the main split and the right side 6.
    const QPair<QSplitter*, QPair<int, int>> stretches[] = {
        {main_split_, {3, 6}}, {right_split_, {5, 3}}, {players_split_, {1, 1}}, {notation_split_, {1, 2}}};
    for (const auto& [splitter, s] : stretches) {
        splitter->setStretchFactor(0, s.first);
        splitter->setStretchFactor(1, s.second);
    }
    layout->addWidget(main_split_, 1);
    aggregates_ = new AggregatesStrip(this);
    layout->addWidget(aggregates_);

    // The keys pair by position with splitters(), and persist_layout uses the same list. The two
    // lists and splitters() must stay in step.
    const QStringList keys{"main", "right", "players", "notation"};
    const QList<QSplitter*> all = splitters();
    for (int i = 0; i < all.size(); ++i) layout_prefs::restore_splitter(GAME_VIEW_SCREEN, keys[i], all[i]);
    // The lock is applied after the sizes are restored, so a locked layout freezes the restored
    // positions.
    apply_lock();
    connect(lock_box_, &QCheckBox::toggled, this, &GameView::on_lock_toggled);

    const QList<QPushButton*>& steps = board_panel_->step_buttons;
    connect(steps[0], &QPushButton::clicked, this, [this] { go_to_ply(0); });
    connect(steps[1], &QPushButton::clicked, this, [this] { step(-1); });
    connect(steps[2], &QPushButton::clicked, this, [this] { step(1); });
    // "Last" jumps to n_plies, the position after the final move.
    connect(steps[3], &QPushButton::clicked, this, [this] { go_to_ply(model_.n_plies()); });
    connect(board_panel_->board, &BoardWidget::move_made, this, &GameView::on_board_move);
    connect(board_panel_->back_one_button, &QPushButton::clicked, this, [this] {
        // Both handlers redraw through show_exploration, which hides the bar once the model is no
        // longer exploring.
        model_.back_one();
        show_exploration();
    });
    connect(board_panel_->return_button, &QPushButton::clicked, this, [this] {
        model_.return_to_game();
        show_exploration();
    });
    connect(board_panel_->analyse_button, &QPushButton::clicked, this,
            [this] { emit analyse_position_requested(q(board_panel_->board->board.fen())); });
    for (PlayerPanel* panel : {white_, black_}) {
        const std::string side = panel == white_ ? "white" : "black";
        // `side` is captured by value for each panel. A false result leaves the board unchanged.
        // On success only the board shows the best-move position, while the current ply and the
        // other panels stay as they were.
        connect(panel, &PlayerPanel::best_move_clicked, this, [this, side](int k) {
            if (!model_.show_best_move(k, side)) return;
            board_panel_->board->set_board(model_.shown_board());
            board_panel_->board->set_last_move(model_.shown_board().peek());
        });
        connect(panel, &PlayerPanel::played_move_clicked, this, &GameView::go_to_ply);
    }
    connect(alternatives_, &AlternativesPanel::move_chosen, this, [this](const QString& san) {
        if (model_.explore_alternative(san.toStdString())) show_exploration();
    });
    connect(move_list_, &MoveListPanel::move_clicked, this, &GameView::go_to_ply);
    connect(move_list_, &MoveListPanel::open_table_requested, this, &GameView::on_open_table);
    // This is the default table opener; the member can be replaced. When load() fails it has
    // already shown its box, so exec() is skipped.
    open_moves_table = [this](QWidget* owner, const QString& db_path, GameId game_id) {
        MovesView table(db_path, game_id, owner, prompts_);
        if (table.load()) table.exec();
    };
}

QList<QSplitter*> GameView::splitters() const { return {main_split_, right_split_, players_split_, notation_split_}; }

void GameView::set_measurement(const Measurement& m, const std::optional<PlayerStats>& white_stats,
                               const std::optional<PlayerStats>& black_stats, const std::optional<QString>& db_path,
                               const std::optional<GameId>& game_id, const std::optional<std::string>& pgn_text) {
    // The path and id are kept only as a pair. If either is missing the view is unbound, which
    // disables the table button and write_back.
    const bool both = db_path && game_id;
    db_path_ = both ? db_path : std::nullopt;
    game_id_ = both ? game_id : std::nullopt;
    std::optional<std::string> text = pgn_text;
    // A caller-given PGN text wins; otherwise a bound view reads the stored one.
    if (!text && bound()) text = read_stored_pgn(*db_path_, *game_id_);
    model_.load(m, text);

    white_->set_measurement(m);
    black_->set_measurement(m);
    aggregates_->set_aggregates(white_stats, black_stats, q(m.white), q(m.black));
    move_list_->set_table_enabled(bound());
    move_list_->populate(m, &model_.annotations());

    // Old connections are dropped before new ones are made, so repeated loads do not stack
    // handlers that would write each edit several times.
    for (const QMetaObject::Connection& c : edit_connections_) disconnect(c);
    edit_connections_ = {connect(board_panel_->board, &BoardWidget::annotations_changed, this,
                                 &GameView::on_marks_changed),
                         connect(move_list_, &MoveListPanel::annotation_changed, this,
                                 &GameView::on_annotation_changed)};
    go_to_ply(0);
}

void GameView::go_to_ply(int k) {
    // Calls before a game is loaded are ignored.
    if (!model_.loaded()) return;
    model_.go_to_ply(k);
    // The panels follow the ply the model reports, not the requested k.
    const int ply = model_.current_ply();
    // Going to a game ply hides any exploration bar that was showing.
    board_panel_->exploration_bar->hide();
    show_position();
    white_->set_current_ply(ply);
    black_->set_current_ply(ply);
    move_list_->set_current_ply(ply);
    alternatives_->show_for_ply(model_.ply(ply));
    emit ply_changed(ply);
}

// The board at the model's shown position, taking moves of its side to move,
// with the marks of the current game ply.
void GameView::show_position() {
    BoardWidget* board = board_panel_->board;
    const chess::Board shown = model_.shown_board();
    board->set_board(shown);
    board->set_last_move(shown.peek());
    // The board takes moves for the side to move, so any move made on it starts or extends
    // exploration.
    board->player_color = shown.turn();
    const AnnotationCache& cache = model_.annotations();
    const auto k = static_cast<std::size_t>(model_.current_ply());
    // Marks are indexed by the current game ply. A ply past the cache's end clears the board's
    // marks.
    if (k < cache.size())
        board->set_annotations(cache[k].squares, cache[k].arrows);
    else
        board->set_annotations({}, {});
}

void GameView::show_exploration() {
    show_position();
    // Shows the bar and its text only while the model reports an exploration line.
    board_panel_->exploration_bar->setVisible(model_.exploring());
    if (model_.exploring()) board_panel_->exploration_label->setText(model_.exploration_text());
}

void GameView::on_board_move(const chess::Move& move) {
    if (model_.explore_move(move))
        show_exploration();
    else
        show_position();  // the refused move leaves the board as it was
}

void GameView::on_marks_changed(const QList<SquareMark>& squares, const QList<ArrowMark>& arrows) {
    model_.set_marks(squares, arrows);
    write_back();
}

void GameView::on_annotation_changed(int ply, const QString& comment, const NagSet& nags) {
    // Writes only when the model reports that the annotation changed.
    if (model_.set_annotation(ply, comment, nags)) write_back();
}

void GameView::write_back() {
    // An unbound view keeps edits in the model only. Only FileNotFoundError is turned into a
    // warning box here.
    if (!bound()) return;
    try {
        write_back_annotations(*db_path_, *game_id_, model_.annotations());
    } catch (const FileNotFoundError& e) {
        prompts_.warning(this, "Save failed", QString::fromStdString(e.what()));
    }
}

void GameView::on_open_table() {
    // Does nothing when unbound or when open_moves_table has been cleared.
    if (!bound() || !open_moves_table) return;
    try {
        open_moves_table(this, *db_path_, *game_id_);
    } catch (const std::exception& e) {
        prompts_.critical(this, "Open table failed", open_table_failure_text(e, *game_id_));
    }
}

void GameView::apply_lock() {
    const bool global = layout_prefs::is_global_locked();
    const bool locked = layout_prefs::effective_locked(GAME_VIEW_SCREEN);
    // Blocking the signal keeps setChecked from reaching on_lock_toggled, which would store a
    // screen preference. While the global lock is on, the box is disabled and shows locked.
    const QSignalBlocker block(lock_box_);
    lock_box_->setChecked(locked);
    lock_box_->setEnabled(!global);
    for (QSplitter* splitter : splitters()) layout_prefs::apply_splitter_lock(splitter, locked);
}

void GameView::on_lock_toggled(bool locked) {
    // Toggles are ignored under the global lock, so the per-screen preference is left as it was.
    if (layout_prefs::is_global_locked()) return;
    layout_prefs::set_screen_locked(GAME_VIEW_SCREEN, locked);
    apply_lock();
}

void GameView::persist_layout() {
    const QStringList keys{"main", "right", "players", "notation"};
    const QList<QSplitter*> all = splitters();
    // Saves every splitter under the same keys the constructor restores from.
    for (int i = 0; i < all.size(); ++i) layout_prefs::save_splitter(GAME_VIEW_SCREEN, keys[i], all[i]);
}

}  // namespace analysis
