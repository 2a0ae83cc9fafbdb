#pragma once
// Building a position by hand: a free-placement board (pieces from a palette,
// dragged, dropped off the board or erased), the side to move, the castling
// rights, the standard and the empty position, and a FEN field.
#include <QColor>
#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include "chesslib/board.h"

#include <array>
#include <optional>
#include <utility>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class UiPrompts;

constexpr int SQUARE_SIZE = 56;
constexpr int BOARD_PX = 8 * SQUARE_SIZE;
constexpr int PALETTE_SIZE = 42;
inline const QColor DROP_HIGHLIGHT{255, 245, 107, 110};

// White always at the bottom; the pieces are always the Classic set, whatever
// the main board shows.
class SetupBoardWidget : public QWidget {
    Q_OBJECT
public:
    explicit SetupBoardWidget(QWidget* parent = nullptr);

    // False (board kept) for a FEN the rules library cannot read. Emits nothing.
    bool set_fen(const QString& fen);
    QString get_fen() const;
    // The piece a left press puts down; none is move mode. Leaves erase mode.
    void set_active_piece(const std::optional<chess::Piece>& piece);
    // On drops the palette piece.
    void set_erase_mode(bool on);
    void clear_board();
    void reset_to_starting();
    void set_side_to_move(chess::Color color);
    // Rights the position cannot have are dropped by the rules library.
    void set_castling(bool white_king_side, bool white_queen_side, bool black_king_side, bool black_queen_side);

    std::optional<chess::Piece> active_piece() const { return active_piece_; }
    bool erase_mode() const { return erase_mode_; }
    bool dragging() const { return drag_origin_.has_value(); }
    // Where a square lies on the widget (for tests and the painting).
    static QRect square_rect(chess::Square sq);

    chess::Board board;

signals:
    void fen_changed(const QString& fen);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void changed();
    const QPixmap& pixmap_for(chess::Piece piece);

    std::optional<chess::Piece> active_piece_;
    bool erase_mode_ = false;
    std::optional<chess::Square> drag_origin_;
    QPoint drag_pos_;
    std::array<QPixmap, 12> pixmaps_;
    qreal pixmap_ratio_ = 0;
};

class SetupPositionDialog : public QDialog {
    Q_OBJECT
public:
    // A FEN that does not parse leaves the standard position, without a word.
    explicit SetupPositionDialog(const std::optional<QString>& fen = std::nullopt, QWidget* parent = nullptr,
                                 UiPrompts* prompts = nullptr);

    // The position built; read it after the dialog was accepted.
    QString get_fen() const;

    SetupBoardWidget* board_widget = nullptr;
    QRadioButton* white_button = nullptr;
    QRadioButton* black_button = nullptr;
    QCheckBox* white_king_side = nullptr;
    QCheckBox* white_queen_side = nullptr;
    QCheckBox* black_king_side = nullptr;
    QCheckBox* black_queen_side = nullptr;
    QList<std::pair<chess::Piece, QPushButton*>> palette_buttons;  // "K" ... "P", then "k" ... "p"
    QPushButton* erase_button = nullptr;
    QPushButton* move_button = nullptr;
    QPushButton* starting_button = nullptr;
    QPushButton* empty_button = nullptr;
    QLineEdit* fen_edit = nullptr;
    QPushButton* ok_button = nullptr;
    QPushButton* cancel_button = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose_piece(chess::Piece piece);
    void choose_erase();
    void choose_move();
    void show_mode();
    void sync_from_board();
    void castling_changed();
    void load_typed_fen();
    void try_accept();
    UiPrompts& prompts() const;

    UiPrompts* prompts_ = nullptr;
    bool loading_typed_fen_ = false;
};
