/*
 * Lets the user edit a chess position on a board and in a set of controls. SetupBoardWidget owns a
 * chess::Board and edits it with the mouse in one of three modes: place the active palette piece,
 * erase, or drag (with no piece and no erase). After each edit it repaints and emits fen_changed.
 * SetupPositionDialog wraps the board with side-to-move radios, castling boxes, the palette,
 * Starting/Empty buttons and a FEN field. The controls push changes into the board, and
 * sync_from_board writes the board back into them under signal blockers. OK checks the board's
 * status and asks before accepting a position that isn't valid.
 */
#include "chess_gui/dialogs/setup_position_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "chess_gui/board_widget.h"
#include "chess_gui/pasted_text.h"
#include "chess_gui/ui_prompts.h"

using chess::Color;
using chess::Piece;
using chess::PieceType;
using chess::Square;

namespace {

// Set-up always shows the Classic pieces and the Green colours.
const char* const SETUP_PIECE_FOLDER = "pieces";

// Always the first theme's colours, whatever theme the main board uses.
const BoardColours& setup_colours() { return BOARD_THEMES.first().second; }

// color * 6 + type is the inverse of the loop in pixmap_for (i % 6 gives the type, i / 6 the
// colour), so both agree on each of the 12 cache slots.
int piece_index(Piece piece) { return int(piece.color) * 6 + int(piece.type); }

// Uses the same unflipped geometry at the widget's corner as square_rect, so clicks and painting
// agree.
std::optional<Square> square_at(QPoint p) {
    return board_geometry::square_at(p, QPoint(0, 0), SQUARE_SIZE, false);
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// --- The board -------------------------------------------------------------------------

SetupBoardWidget::SetupBoardWidget(QWidget* parent) : QWidget(parent) {
    setFixedSize(BOARD_PX, BOARD_PX);
    setMouseTracking(true);
}

QRect SetupBoardWidget::square_rect(Square sq) {
    return board_geometry::square_rect(sq, QPoint(0, 0), SQUARE_SIZE, false);
}

// A FEN that fails to parse leaves the board untouched and returns false. A good one only repaints
// and emits nothing, so callers refresh the controls themselves.
bool SetupBoardWidget::set_fen(const QString& fen) {
    auto parsed = chess::Board::from_fen(fen.trimmed().toStdString());
    if (!parsed) return false;
    board = *parsed;
    update();
    return true;
}

QString SetupBoardWidget::get_fen() const { return qs(board.fen()); }

// Choosing a piece ends erase mode. nullopt means drag mode.
void SetupBoardWidget::set_active_piece(const std::optional<Piece>& piece) {
    active_piece_ = piece;
    erase_mode_ = false;
}

// Turning erase on drops the active piece. Turning it off leaves no piece active.
void SetupBoardWidget::set_erase_mode(bool on) {
    erase_mode_ = on;
    if (on) active_piece_.reset();
}

void SetupBoardWidget::clear_board() {
    board.clear();
    changed();
}

void SetupBoardWidget::reset_to_starting() {
    board = chess::Board();
    changed();
}

void SetupBoardWidget::set_side_to_move(Color color) {
    board.set_turn(color);
    changed();
}

// Builds the FEN castling field: White king side plus Black queen side gives "Kq", and nothing
// ticked gives "-". When the board rejects the field, every right is cleared, and changed() lets
// sync_from_board untick the boxes to match.
void SetupBoardWidget::set_castling(bool white_king_side, bool white_queen_side, bool black_king_side,
                                    bool black_queen_side) {
    std::string field;
    if (white_king_side) field += 'K';
    if (white_queen_side) field += 'Q';
    if (black_king_side) field += 'k';
    if (black_queen_side) field += 'q';
    if (field.empty()) field = "-";
    if (!board.set_castling_fen(field)) board.set_castling_fen("-");
    changed();
}

// Every board edit ends here, so the dialog's controls follow each change through fen_changed.
void SetupBoardWidget::changed() {
    update();
    emit fen_changed(get_fen());
}

// The 12 pixmaps are rebuilt whenever the device pixel ratio differs from the one they were made
// for, such as after a move to a screen with another scale.
const QPixmap& SetupBoardWidget::pixmap_for(Piece piece) {
    const qreal ratio = devicePixelRatioF();
    if (ratio != pixmap_ratio_) {
        for (int i = 0; i < 12; ++i)
            pixmaps_[i] = piece_pixmap(SETUP_PIECE_FOLDER, Piece{PieceType(i % 6), Color(i / 6)}, SQUARE_SIZE, ratio);
        pixmap_ratio_ = ratio;
    }
    return pixmaps_[piece_index(piece)];
}

void SetupBoardWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const BoardColours& colours = setup_colours();
    for (Square sq = 0; sq < 64; ++sq) {
        // A square is light when file plus rank is odd: file 0, rank 0 sums to 0, which gives
        // dark.
        const bool light = (chess::square_file(sq) + chess::square_rank(sq)) % 2 == 1;
        p.fillRect(square_rect(sq), light ? colours.light : colours.dark);
    }
    for (Square sq = 0; sq < 64; ++sq) {
        // The dragged piece is skipped at its origin and drawn last, centred on the cursor, so it
        // sits above every other piece.
        if (sq == drag_origin_) continue;
        if (const auto piece = board.piece_at(sq)) p.drawPixmap(square_rect(sq), pixmap_for(*piece));
    }
    if (!drag_origin_) return;
    if (const auto target = square_at(drag_pos_)) p.fillRect(square_rect(*target), DROP_HIGHLIGHT);
    if (const auto piece = board.piece_at(*drag_origin_))
        p.drawPixmap(QRect(drag_pos_ - QPoint(SQUARE_SIZE / 2, SQUARE_SIZE / 2), QSize(SQUARE_SIZE, SQUARE_SIZE)),
                     pixmap_for(*piece));
}

void SetupBoardWidget::mousePressEvent(QMouseEvent* event) {
    // A second button pressed while dragging must not change the board under the drag.
    if (drag_origin_) return;
    const auto sq = square_at(event->pos());
    if (!sq) return;
    // The right button always erases. The left button erases only in erase mode.
    const bool remove = event->button() == Qt::RightButton || (event->button() == Qt::LeftButton && erase_mode_);
    if (remove) {
        // An empty square gives nothing to remove, so nothing changed.
        if (!board.piece_at(*sq)) return;
        board.remove_piece_at(*sq);
        changed();
        return;
    }
    // Other buttons do nothing.
    if (event->button() != Qt::LeftButton) return;
    if (active_piece_) {
        board.set_piece_at(*sq, *active_piece_);
        changed();
        return;
    }
    // In drag mode, pressing on an empty square starts no drag.
    if (!board.piece_at(*sq)) return;
    drag_origin_ = *sq;
    drag_pos_ = event->pos();
    update();
}

void SetupBoardWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_origin_) return;
    drag_pos_ = event->pos();
    update();
}

void SetupBoardWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!drag_origin_) return;
    const Square from = *drag_origin_;
    const auto to = square_at(event->pos());
    const auto piece = board.piece_at(from);
    // A drop off the board removes the piece. A drop on the origin square moves nothing, though
    // changed() still runs.
    if (!to) {
        board.remove_piece_at(from);
    } else if (*to != from && piece) {
        board.remove_piece_at(from);
        board.set_piece_at(*to, *piece);
    }
    // The drag is cleared before changed() so that the repaint draws the piece back on its square.
    drag_origin_.reset();
    changed();
}

// --- The dialog ------------------------------------------------------------------------

SetupPositionDialog::SetupPositionDialog(const std::optional<QString>& fen, QWidget* parent, UiPrompts* ui_prompts)
    : QDialog(parent), prompts_(ui_prompts) {
    setWindowTitle(QStringLiteral("Setup Position"));
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(800);

    board_widget = new SetupBoardWidget(this);
    // An unparsable FEN is ignored, and the board stays as the widget built it.
    if (fen) board_widget->set_fen(*fen);

    auto* side_group = new QGroupBox(QStringLiteral("Side to Move"), this);
    auto* side_row = new QHBoxLayout(side_group);
    white_button = new QRadioButton(QStringLiteral("White"), side_group);
    black_button = new QRadioButton(QStringLiteral("Black"), side_group);
    // White is checked before the toggled connection exists, so this pushes nothing to the board.
    // sync_from_board sets the real side later.
    white_button->setChecked(true);
    side_row->addWidget(white_button);
    side_row->addWidget(black_button);
    side_row->addStretch();

    auto* castling_group = new QGroupBox(QStringLiteral("Castling Rights"), this);
    auto* castling_grid = new QGridLayout(castling_group);
    white_king_side = new QCheckBox(QStringLiteral("White O-O (K)"), castling_group);
    white_queen_side = new QCheckBox(QStringLiteral("White O-O-O (Q)"), castling_group);
    black_king_side = new QCheckBox(QStringLiteral("Black O-O (k)"), castling_group);
    black_queen_side = new QCheckBox(QStringLiteral("Black O-O-O (q)"), castling_group);
    castling_grid->addWidget(white_king_side, 0, 0);
    castling_grid->addWidget(white_queen_side, 1, 0);
    castling_grid->addWidget(black_king_side, 0, 1);
    castling_grid->addWidget(black_queen_side, 1, 1);

    auto* palette_group = new QGroupBox(QStringLiteral("Piece Palette (click then click board)"), this);
    auto* palette_grid = new QGridLayout(palette_group);
    palette_grid->setSpacing(4);
    // Palette columns follow this order, with row 0 White and row 1 Black.
    const PieceType order[] = {PieceType::King, PieceType::Queen, PieceType::Rook,
                               PieceType::Bishop, PieceType::Knight, PieceType::Pawn};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 6; ++column) {
            const Piece piece{order[column], row == 0 ? Color::White : Color::Black};
            auto* button = new QPushButton(palette_group);
            button->setCheckable(true);
            button->setFixedSize(PALETTE_SIZE, PALETTE_SIZE);
            const QPixmap image = piece_pixmap(SETUP_PIECE_FOLDER, piece, 38, devicePixelRatioF());
            // When no image loads, the button shows the piece's letter instead.
            if (image.isNull()) {
                button->setText(QString(QChar(piece.symbol())));
            } else {
                button->setIcon(QIcon(image));
                button->setIconSize(QSize(38, 38));
            }
            connect(button, &QPushButton::clicked, this, [this, piece] { choose_piece(piece); });
            palette_grid->addWidget(button, row, column);
            palette_buttons.append({piece, button});
        }
    }
    erase_button = new QPushButton(QStringLiteral("Erase"), palette_group);
    erase_button->setToolTip(QStringLiteral("Click squares to remove pieces (or right-click any square anytime)"));
    move_button = new QPushButton(QStringLiteral("Move/Drag"), palette_group);
    move_button->setToolTip(QStringLiteral("Drag pieces to move them. Drag off-board to remove."));
    for (QPushButton* b : {erase_button, move_button}) b->setCheckable(true);
    palette_grid->addWidget(erase_button, 2, 0, 1, 3);
    palette_grid->addWidget(move_button, 2, 3, 1, 3);
    connect(erase_button, &QPushButton::clicked, this, &SetupPositionDialog::choose_erase);
    connect(move_button, &QPushButton::clicked, this, &SetupPositionDialog::choose_move);

    auto* preset_row = new QHBoxLayout;
    starting_button = new QPushButton(QStringLiteral("Starting"), this);
    empty_button = new QPushButton(QStringLiteral("Empty"), this);
    preset_row->addWidget(starting_button);
    preset_row->addWidget(empty_button);
    connect(starting_button, &QPushButton::clicked, board_widget, &SetupBoardWidget::reset_to_starting);
    connect(empty_button, &QPushButton::clicked, board_widget, &SetupBoardWidget::clear_board);

    fen_edit = new QLineEdit(this);
    // Enter loads the typed FEN and must not also press OK.
    fen_edit->installEventFilter(this);
    connect(fen_edit, &QLineEdit::editingFinished, this, &SetupPositionDialog::load_typed_fen);

    auto* buttons = new QHBoxLayout;
    cancel_button = new QPushButton(QStringLiteral("Cancel"), this);
    ok_button = new QPushButton(QStringLiteral("OK"), this);
    ok_button->setDefault(true);
    ok_button->setStyleSheet(QStringLiteral("font-weight: bold; padding: 6px 18px;"));
    // A dialog's buttons are auto-default, so a focused one would take Enter. Turning that off
    // leaves OK as the only button Enter presses.
    cancel_button->setAutoDefault(false);
    for (QPushButton* b : {erase_button, move_button, starting_button, empty_button}) b->setAutoDefault(false);
    for (const auto& entry : palette_buttons) entry.second->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(cancel_button);
    buttons->addWidget(ok_button);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok_button, &QPushButton::clicked, this, &SetupPositionDialog::try_accept);

    auto* right = new QVBoxLayout;
    right->addWidget(side_group);
    right->addWidget(castling_group);
    right->addWidget(palette_group);
    right->addLayout(preset_row);
    right->addWidget(new QLabel(QStringLiteral("FEN:"), this));
    right->addWidget(fen_edit);
    right->addStretch();
    right->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(board_widget, 0, Qt::AlignTop);
    layout->addLayout(right, 1);

    // Only White is watched: the two radios are exclusive, so its toggled signal reports both
    // directions.
    connect(white_button, &QRadioButton::toggled, this, [this](bool on) {
        board_widget->set_side_to_move(on ? Color::White : Color::Black);
        fen_edit->setText(board_widget->get_fen());
    });
    // The boxes are ticked before they are connected, so this pushes nothing. sync_from_board then
    // sets them from the board's real rights.
    for (QCheckBox* box : {white_king_side, white_queen_side, black_king_side, black_queen_side}) {
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, &SetupPositionDialog::castling_changed);
    }
    connect(board_widget, &SetupBoardWidget::fen_changed, this, &SetupPositionDialog::sync_from_board);

    // Starts in drag mode and fills every control from the board once, since set_fen emitted
    // nothing.
    choose_move();
    sync_from_board();
}

// With no prompts given, Qt's standard ones answer.
UiPrompts& SetupPositionDialog::prompts() const { return prompts_ ? *prompts_ : standard_prompts(); }

QString SetupPositionDialog::get_fen() const { return board_widget->get_fen(); }

void SetupPositionDialog::choose_piece(Piece piece) {
    board_widget->set_active_piece(piece);
    show_mode();
}

void SetupPositionDialog::choose_erase() {
    board_widget->set_erase_mode(true);
    show_mode();
}

void SetupPositionDialog::choose_move() {
    board_widget->set_active_piece(std::nullopt);
    show_mode();
}

// The buttons always show the one mode in force: pressing an active button
// again keeps it on rather than leaving no mode at all.
void SetupPositionDialog::show_mode() {
    // Exactly one mode button ends checked, because the board never holds an active piece and
    // erase mode together.
    const auto active = board_widget->active_piece();
    for (const auto& [piece, button] : palette_buttons) button->setChecked(active && *active == piece);
    erase_button->setChecked(board_widget->erase_mode());
    move_button->setChecked(!active && !board_widget->erase_mode());
}

void SetupPositionDialog::sync_from_board() {
    const chess::Board& board = board_widget->board;
    fen_edit->setText(board_widget->get_fen());
    {
        // The blockers stop setChecked from firing toggled back into set_side_to_move, which would
        // emit fen_changed and run this sync again.
        const QSignalBlocker white(white_button), black(black_button);
        (board.turn() == Color::White ? white_button : black_button)->setChecked(true);
    }
    // Each box is ticked only when its letter appears in the board's castling field: "Kq" ticks
    // White O-O and Black O-O-O.
    const QString castling = qs(board.castling_fen());
    const std::pair<QCheckBox*, QChar> boxes[] = {
        {white_king_side, 'K'}, {white_queen_side, 'Q'}, {black_king_side, 'k'}, {black_queen_side, 'q'}};
    for (const auto& [box, letter] : boxes) {
        const QSignalBlocker blocker(box);
        box->setChecked(castling.contains(letter));
    }
}

void SetupPositionDialog::castling_changed() {
    board_widget->set_castling(white_king_side->isChecked(), white_queen_side->isChecked(),
                               black_king_side->isChecked(), black_queen_side->isChecked());
    fen_edit->setText(board_widget->get_fen());
}

void SetupPositionDialog::load_typed_fen() {
    // The warning box takes the focus, and the field reports a finished edit
    // again when it loses it: one typed text gets one answer.
    if (loading_typed_fen_) return;
    const QString text = fen_edit->text().trimmed();
    // Text equal to the board's FEN is not parsed again, so leaving the field after a sync stays
    // silent.
    if (text == board_widget->get_fen()) return;
    loading_typed_fen_ = true;
    // set_fen emits nothing, so the controls are synced here directly.
    if (board_widget->set_fen(text)) {
        sync_from_board();
    } else {
        prompts().warning(this, QStringLiteral("Invalid FEN"), QStringLiteral("Could not parse that FEN. Reverting."));
        // After the warning, the field goes back to the board's FEN.
        fen_edit->setText(board_widget->get_fen());
    }
    loading_typed_fen_ = false;
}

bool SetupPositionDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fen_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter are consumed here, so the dialog never sees them as a press of OK.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            load_typed_fen();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SetupPositionDialog::try_accept() {
    // Any status other than StatusValid asks the user. "No" keeps the dialog open, and "yes"
    // accepts the position as it stands.
    const std::uint32_t status = board_widget->board.status();
    if (status != chess::StatusValid) {
        const QString text = pasted_text::illegal_position_question(qs(chess::status_text(status)));
        if (!prompts().question(this, QStringLiteral("Invalid Position"), text)) return;
    }
    accept();
}
