/*
 * Builds the preview pane and keeps its widgets in step with one GameState cursor. The step
 * buttons, moves played on the board and clicks in the move list all drive the cursor. The
 * cursor's signals redraw the board, mark the current node and, on a tree change, redraw the tree
 * and write the PGN back. Writing happens only while the pane is bound, and show_game binds it
 * only after loading the game. The measurement read with the game is what the insert-best button
 * plays from.
 */
#include "chess_gui/analysis/dialogs/database_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/game_preview.h"
#include "chess_gui/board_widget.h"
#include "chess_gui/move_list_widget.h"
#include "chess_gui/ui_prompts.h"
#include "chess_gui/widget_utils.h"

namespace analysis {

namespace {
const QString INSERT_BEST = QStringLiteral("Insert engine best");
const QString NO_GAME_SHOWN = QStringLiteral("Select a game to preview");
}

DatabasePreviewPane::DatabasePreviewPane(QWidget* parent, UiPrompts* prompts) : QWidget(parent), prompts_(prompts) {
    // build must come first, because connect_cursor connects to board_widget and move_list, which
    // build creates.
    build();
    connect_cursor();
}

void DatabasePreviewPane::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 0, 0, 0);
    column->setSpacing(4);

    auto* header_row = new QHBoxLayout;
    header_label = new QLabel(this);
    header_label->setTextFormat(Qt::PlainText);
    header_label->setStyleSheet("color: #666; padding: 2px 4px;");
    // The pane opens with the prompt to pick a game.
    set_header(NO_GAME_SHOWN);
    header_row->addWidget(header_label, 1);
    insert_best_button = new QPushButton(INSERT_BEST, this);
    insert_best_button->setToolTip("Insert the analysed best move at this ply as a variation.");
    // The button stays disabled until a game with a stored measurement is shown.
    insert_best_button->setEnabled(false);
    connect(insert_best_button, &QPushButton::clicked, this, &DatabasePreviewPane::insert_engine_best);
    header_row->addWidget(insert_best_button);
    column->addLayout(header_row);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->addWidget(build_board_column());
    move_list = new MoveListWidget(splitter_);
    splitter_->addWidget(move_list);
    // Of any extra height, the board gets three fifths and the move list two fifths.
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);
    column->addWidget(splitter_, 1);
}

QWidget* DatabasePreviewPane::build_board_column() {
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    board_widget = new BoardWidget(holder);
    column->addWidget(board_widget, 1);

    auto* steps = new QHBoxLayout;
    steps->setSpacing(6);
    steps->addStretch();
    start_button = step_button(QString::fromUtf8("|\u25C0"), "Jump to start of game");
    back_button = step_button(QString::fromUtf8("\u25C0"), "Step back one move");
    forward_button = step_button(QString::fromUtf8("\u25B6"), "Step forward one move (mainline)");
    end_button = step_button(QString::fromUtf8("\u25B6|"), "Jump to end of mainline");
    for (QPushButton* button : {start_button, back_button, forward_button, end_button}) steps->addWidget(button);
    steps->addStretch();
    column->addLayout(steps);
    // The buttons talk straight to the cursor; the pane sees the outcome only through the cursor's
    // signals.
    connect(start_button, &QPushButton::clicked, &cursor_, &GameState::goto_start);
    connect(back_button, &QPushButton::clicked, &cursor_, &GameState::step_back);
    connect(forward_button, &QPushButton::clicked, &cursor_, &GameState::step_forward);
    connect(end_button, &QPushButton::clicked, &cursor_, &GameState::goto_end);
    return holder;
}

QPushButton* DatabasePreviewPane::step_button(const QString& text, const QString& tip) {
    auto* button = new QPushButton(text, this);
    button->setToolTip(tip);
    button->setMinimumSize(56, 30);
    QFont font = button->font();
    font.setPointSize(12);
    font.setBold(true);
    button->setFont(font);
    // The keys stay with the table, so arrow keys keep moving the selection.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void DatabasePreviewPane::connect_cursor() {
    connect(&cursor_, &GameState::position_changed, this, [this](const chess::Board& position) {
        board_widget->set_board(position);
        // This is updated on every position change, so it always follows the side to move in the
        // shown position.
        board_widget->player_color = position.turn();
    });
    connect(&cursor_, &GameState::current_node_changed, move_list, &MoveListWidget::set_current_node);
    connect(&cursor_, &GameState::tree_changed, this, &DatabasePreviewPane::on_tree_changed);
    // A move played on the board goes into the cursor's tree, which emits tree_changed and so
    // reaches write_back.
    connect(board_widget, &BoardWidget::move_made, this, [this](const chess::Move& move) { cursor_.play_move(move); });
    connect(move_list, &MoveListWidget::node_clicked, &cursor_, &GameState::goto_node);
    // A comment or NAG from the notation menu changes the tree in place.
    connect(move_list, &MoveListWidget::node_annotation_changed, this, &DatabasePreviewPane::write_back);
}

void DatabasePreviewPane::show_game(const QString& db_path, GameId id) {
    StoredGamePreview preview = read_stored_game_preview(db_path, id);
    // Neither leaves anything to show: the pane keeps what it showed.
    if (preview.outcome == PreviewOutcome::BadPgn) {
        set_header(preview_bad_pgn_title(id));
        return;
    }
    if (preview.outcome == PreviewOutcome::DatabaseGone) {
        show_database_gone(preview.message);
        return;
    }
    // Unbinding must happen before the cursor is changed below. Otherwise resetting or loading
    // would write the new tree into the previously bound game.
    release();
    // Clearing this keeps the previous game's analysis from feeding the insert-best button.
    measurement_.reset();
    if (preview.outcome == PreviewOutcome::NoPgn) {
        set_header(preview_no_pgn_title(id));
        move_list->clear_moves();
        // A game without PGN leaves the pane unbound at the starting position.
        cursor_.reset_to_starting_position();
        insert_best_button->setEnabled(false);
        return;
    }
    // Without a header, the previous title stays.
    if (preview.header) set_header(preview_title(*preview.header));
    measurement_ = std::move(preview.measurement);
    insert_best_button->setEnabled(measurement_.has_value());
    // Past the three outcomes above, the preview is expected to carry a game.
    const auto [eco, opening] = preview_opening(*preview.game, preview.header);
    move_list->set_opening(eco, opening);
    // Loading changes the tree while unbound, so nothing is written.
    cursor_.set_game(std::move(preview.game));
    // Binding comes last, so the tree_changed from set_game finds the pane unbound.
    bound_path_ = db_path;
    bound_id_ = id;
}

void DatabasePreviewPane::release() {
    bound_path_.clear();
    bound_id_.reset();
}

void DatabasePreviewPane::leave_database() {
    release();
    set_header(NO_GAME_SHOWN);
}

void DatabasePreviewPane::on_tree_changed() {
    // The tree is redrawn with the current node and the header the move list already holds.
    move_list->show_tree(cursor_.shared_game(), cursor_.current_node(), move_list->game_header);
    write_back();
}

void DatabasePreviewPane::write_back() {
    // An unbound pane writes nothing, for example between release and the next show_game.
    if (!bound_id_) return;
    try {
        write_back_pgn(bound_path_, *bound_id_, cursor_.to_pgn());
    } catch (const FileNotFoundError& e) {
        show_database_gone(e.what());
    }
}

void DatabasePreviewPane::insert_engine_best() {
    if (!measurement_) return;
    // The depth below the game's start: the move number would be off for a
    // game set up from a position.
    const EngineBest best = engine_best_at(*measurement_, cursor_.current_node()->ply(), cursor_.current_board());
    switch (best.kind) {
    case EngineBest::Kind::NoAnalysedMove:
        prompts().information(this, INSERT_BEST, "No analysed move for this position.");
        return;
    // With no best move, nothing is played and nothing is said.
    case EngineBest::Kind::NoBestMove:
        return;
    case EngineBest::Kind::Unparsable:
        prompts().warning(this, INSERT_BEST, unparsable_engine_move_text(best));
        return;
    case EngineBest::Kind::Found:
        // The move is played like a move on the board, so the tree change is written back like any
        // other.
        cursor_.play_move(best.move);
        return;
    }
}

// However long the players' names or the file's path, the header never widens
// the pane, which would move the browser's divider at each selection.
void DatabasePreviewPane::set_header(const QString& text, Qt::TextElideMode mode) {
    show_fitted_text(header_label, text, mode);
}

// The path gives way first: "no longer exists" is what the user must read.
void DatabasePreviewPane::show_database_gone(const std::string& message) {
    set_header(QString::fromStdString(message), Qt::ElideLeft);
}

// This gives the full text, not the part the label's width shows.
QString DatabasePreviewPane::header_text() const { return fitted_text(header_label); }

const chess::Board& DatabasePreviewPane::board() const { return board_widget->board; }

// A pane built without prompts falls back to the standard ones.
UiPrompts& DatabasePreviewPane::prompts() const { return prompts_ ? *prompts_ : standard_prompts(); }

}  // namespace analysis
