#pragma once
// The interactive chessboard: paints one position of the rules library, lets
// the user move the pieces of one colour by click-click or drag-and-drop, takes
// coloured square and arrow marks from the right mouse button, glides engine
// moves and zooms. It never changes the game: a user move leaves it only as
// move_made, and the owner answers by setting the new board.
#include <QColor>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "chess_gui/board_marks.h"
#include "chess_gui/game_records.h"
#include "chesslib/board.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class QPropertyAnimation;
class QSvgRenderer;

struct BoardColours {
    QColor light, dark, frame, frame_edge;
};

// Board colour sets and piece sets in menu order; the first of each is the default.
extern const QList<QPair<QString, BoardColours>> BOARD_THEMES;
extern const QList<QPair<QString, QString>> PIECE_SETS;  // name -> folder
// The folder of a piece set; a name not in PIECE_SETS gives "pieces".
QString piece_set_folder(const QString& name);
// Image base name of a piece: "wK" ... "bP".
QString piece_image_name(chess::Piece piece);
// The image file of a piece in a piece-set folder ("pieces", "pieces_merida", ...).
QString piece_image_path(const QString& folder, chess::Piece piece);
// The piece's image at size x size pixels, sharp on a screen of that pixel
// ratio; a null pixmap when the file is missing or unreadable.
QPixmap piece_pixmap(const QString& folder, chess::Piece piece, int size, qreal ratio);

inline const QColor HIGHLIGHT{255, 245, 107, 90};
inline const QColor LEGAL_DOT{0, 0, 0, 40};
inline const QColor CHECK_CLR{233, 69, 96, 140};
inline const QColor COORD_CLR{136, 136, 136};
// Colour of a mark letter; invalid for anything but "G", "R", "Y", "B".
QColor anno_color(const QString& letter);
constexpr int MARGIN = 24;

// Where squares lie on a widget. Divisions round down, also below zero, so a
// point left of or above the board never maps to a square.
namespace board_geometry {
int floor_div(int a, int b);
int square_size(int wanted, int width, int height);
QPoint origin(int square_size, int width, int height);
QRect square_rect(chess::Square sq, QPoint origin, int square_size, bool flipped);
std::optional<chess::Square> square_at(QPoint p, QPoint origin, int square_size, bool flipped);
}  // namespace board_geometry

// Asks which piece a pawn promotes to; closing it makes no move.
class PromotionDialog : public QDialog {
    Q_OBJECT
public:
    explicit PromotionDialog(chess::Color color, QWidget* parent = nullptr);
    chess::PieceType chosen = chess::PieceType::Queen;
};

class BoardWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPoint animPos READ animPos WRITE setAnimPos)
public:
    explicit BoardWidget(QWidget* parent = nullptr);
    ~BoardWidget() override;

    void set_board_theme(const QString& name);
    void set_piece_set(const QString& name);
    // A new position drops the selection; the same one keeps it.
    void set_board(const chess::Board& board);
    void set_last_move(const std::optional<chess::Move>& move);
    void flip_board();
    void set_annotations(const QList<SquareMark>& squares, const QList<ArrowMark>& arrows);
    void clear_annotations();
    QPair<QList<SquareMark>, QList<ArrowMark>> get_annotations() const;
    void animate_move(const chess::Move& move, chess::Piece piece, int duration_ms = 150);
    void zoom_in();
    void zoom_out();

    QSize sizeHint() const override;
    QPoint animPos() const { return glide_pos_; }
    void setAnimPos(const QPoint& p);

    // The current square size and where a square lies (for owners and tests).
    int square_size() const;
    QRect square_rect(chess::Square sq) const;
    int wanted_square_size() const { return wanted_size_; }
    bool gliding() const { return glide_active_; }
    QString board_theme() const { return theme_name_; }
    QString piece_set() const { return piece_set_name_; }

    // The widget's own copy of the board it shows.
    chess::Board board;
    bool flipped = false;
    bool interactive = true;
    chess::Color player_color = chess::Color::White;
    std::optional<chess::Square> selected_square;
    std::set<chess::Square> legal_targets;
    std::optional<chess::Move> last_move;

    // Chooses the promotion piece; the default asks with PromotionDialog.
    // nullopt means the user closed the dialog.
    std::function<std::optional<chess::PieceType>(chess::Color)> choose_promotion;

signals:
    void move_made(chess::Move move);
    void annotations_changed(QList<SquareMark> squares, QList<ArrowMark> arrows);
    // The board's menu was asked for at `global` (a global position): by a right-click
    // beside the squares (one on a square marks it) or from the keyboard.
    void menu_requested(QPoint global);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPoint board_origin() const;
    std::optional<chess::Square> square_at(QPoint p) const;
    void load_images();
    void rebuild_pixmaps(int size);
    const QPixmap* pixmap_for(chess::Piece piece) const;
    void select(chess::Square sq);
    void clear_selection();
    void start_drag(chess::Square sq, QPoint pos);
    void try_move(chess::Square from, chess::Square to);
    void finish_glide();
    void change_zoom(int delta);
    void paint_arrow(class QPainter& p, const BoardMarks::Arrow& arrow, int s) const;

    QString theme_name_;
    BoardColours colours_;
    QString piece_set_name_;
    std::array<std::unique_ptr<QSvgRenderer>, 12> renderers_;
    std::array<QPixmap, 12> pixmaps_;
    int pixmap_size_ = 0;
    int wanted_size_ = 60;

    std::optional<chess::Square> drag_origin_;
    QPoint drag_pos_;
    bool dragging_ = false;

    std::optional<chess::Piece> glide_piece_;
    std::optional<chess::Square> glide_dest_;
    QPoint glide_pos_;
    bool glide_active_ = false;
    QPointer<QPropertyAnimation> glide_anim_;

    BoardMarks marks_;
    std::optional<chess::Square> right_press_;
};
