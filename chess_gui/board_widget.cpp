/*
 * Draws a chessboard and turns mouse input into moves, marks and zoom. The board_geometry helpers
 * map squares to pixel rectangles and back for a centred, optionally flipped board. Piece images
 * are loaded once per piece set as SVG renderers and rendered into twelve pixmaps that are cached
 * for one square size. paintEvent draws in layers: frame, coordinates, squares, overlays, pieces,
 * legal targets, the dragged or gliding piece, and arrows last. A move leaves the widget through
 * move_made only after board.is_legal accepts it, and mark changes made by the user leave through
 * annotations_changed.
 */
#include "chess_gui/board_widget.h"

#include "chess_gui/paths.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSvgRenderer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using chess::Color;
using chess::Piece;
using chess::PieceType;
using chess::Square;

// Display name with its colour set; the first entry is the theme the constructor applies.
const QList<QPair<QString, BoardColours>> BOARD_THEMES = {
    {"Green", {{238, 237, 213}, {119, 154, 101}, {90, 100, 114}, {106, 116, 130}}},
    {"Blue", {{222, 227, 230}, {140, 162, 173}, {74, 90, 106}, {90, 106, 122}}},
    {"Brown", {{240, 217, 181}, {181, 136, 99}, {90, 74, 58}, {106, 90, 74}}},
    {"Gray", {{232, 232, 232}, {160, 160, 160}, {80, 80, 80}, {96, 96, 96}}},
    {"Purple", {{232, 221, 240}, {154, 124, 184}, {90, 74, 106}, {106, 90, 122}}},
};

// Display name with its folder under chess_gui/resources; the first entry is the default set.
const QList<QPair<QString, QString>> PIECE_SETS = {
    {"Classic", "pieces"},
    {"Merida", "pieces_merida"},
    {"Alpha", "pieces_alpha"},
    {"Cardinal", "pieces_cardinal"},
};

// An unknown name falls back to the "pieces" folder.
QString piece_set_folder(const QString& name) {
    for (const auto& set : PIECE_SETS)
        if (set.first == name) return set.second;
    return QStringLiteral("pieces");
}

QString piece_image_name(Piece piece) {
    // The type indexes this text, so PieceType values must run 0..5 in this order. Example: a
    // white knight gives "wN", a black king "bK".
    static const char kLetters[] = "PNBRQK";
    return QString(piece.color == Color::White ? 'w' : 'b') + QChar(kLetters[int(piece.type)]);
}

QString piece_image_path(const QString& folder, Piece piece) {
    return paths::resource_dir() + "/chess_gui/resources/" + folder + "/" + piece_image_name(piece) + ".svg";
}

namespace {

QPixmap render_svg(QSvgRenderer& renderer, int size, qreal ratio) {
    // The pixmap holds size × ratio device pixels and is then marked with the ratio, so it paints
    // at `size` logical pixels; 60 at ratio 2.0 gives a 120×120 buffer.
    QPixmap pm(QSize(size, size) * ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    renderer.render(&p, QRectF(0, 0, pm.width(), pm.height()));
    p.end();
    pm.setDevicePixelRatio(ratio);
    return pm;
}

std::unique_ptr<QSvgRenderer> load_svg(const QString& file) {
    // A missing file or an SVG that fails to load gives nullptr; the piece is then simply not
    // drawn.
    if (!QFileInfo(file).isFile()) return nullptr;
    auto renderer = std::make_unique<QSvgRenderer>(file);
    return renderer->isValid() ? std::move(renderer) : nullptr;
}

}  // namespace

// Loads and renders the file again on every call; nothing is cached here.
QPixmap piece_pixmap(const QString& folder, Piece piece, int size, qreal ratio) {
    const auto renderer = load_svg(piece_image_path(folder, piece));
    return renderer ? render_svg(*renderer, size, ratio) : QPixmap();
}

// Every mark colour has alpha 170, so the square colour underneath still shows; an unknown letter
// gives a default QColor, which is not a valid colour.
QColor anno_color(const QString& letter) {
    if (letter == "G") return {21, 182, 78, 170};
    if (letter == "R") return {200, 42, 42, 170};
    if (letter == "Y") return {230, 192, 41, 170};
    if (letter == "B") return {59, 130, 246, 170};
    return {};
}

namespace board_geometry {

// Division rounded toward negative infinity: -7 / 2 gives q = -3 and a remainder of -1 with
// differing signs, so the result is -4.
int floor_div(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int square_size(int wanted, int width, int height) {
    // The smaller side, less the frame margins, is split into eight and capped at the wanted size:
    // with 480 pixels left after the margins, squares are 60 unless the wanted size is smaller,
    // and never less than 1.
    return std::min(wanted, std::max(1, floor_div(std::min(width, height) - 2 * MARGIN, 8)));
}

// Centres the 8 s square board; when the widget is smaller than the board, the origin goes
// negative and floor_div keeps the halving consistent.
QPoint origin(int s, int width, int height) { return {floor_div(width - 8 * s, 2), floor_div(height - 8 * s, 2)}; }

QRect square_rect(Square sq, QPoint o, int s, bool flipped) {
    const int file = chess::square_file(sq), rank = chess::square_rank(sq);
    const int column = flipped ? 7 - file : file;
    // Unflipped, rank 8 is row 0 at the top: e2 (file 4, rank 1) is column 4, row 6. Flipped
    // mirrors both axes, giving column 3, row 1.
    const int row = flipped ? rank : 7 - rank;
    return {o.x() + column * s, o.y() + row * s, s, s};
}

std::optional<Square> square_at(QPoint p, QPoint o, int s, bool flipped) {
    // Floor division makes points left of or above the origin give a negative column or row;
    // truncation would map the first s − 1 pixels outside the board onto column or row 0.
    const int column = floor_div(p.x() - o.x(), s), row = floor_div(p.y() - o.y(), s);
    if (column < 0 || column > 7 || row < 0 || row > 7) return std::nullopt;
    const int file = flipped ? 7 - column : column;
    const int rank = flipped ? row : 7 - row;
    return chess::make_square(file, rank);
}

}  // namespace board_geometry

namespace {

// Index colour × 6 + type, 0..11; piece_of_index inverts it, which needs Color values 0 and 1.
int piece_index(Piece piece) { return int(piece.color) * 6 + int(piece.type); }

Piece piece_of_index(int i) { return Piece{PieceType(i % 6), Color(i / 6)}; }

}  // namespace

// The colour argument goes unused: the buttons show the letters Q, R, B and N for either side.
PromotionDialog::PromotionDialog(Color, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Promote"));
    setModal(true);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(4);
    const std::pair<const char*, PieceType> choices[] = {
        {"Q", PieceType::Queen}, {"R", PieceType::Rook}, {"B", PieceType::Bishop}, {"N", PieceType::Knight}};
    for (const auto& [text, type] : choices) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setFixedSize(48, 36);
        // `type = type` copies the structured binding into the lambda, since a C++17 lambda cannot
        // capture a binding directly.
        connect(button, &QPushButton::clicked, this, [this, type = type] {
            chosen = type;
            accept();
        });
        row->addWidget(button);
    }
}

BoardWidget::BoardWidget(QWidget* parent) : QWidget(parent) {
    qRegisterMetaType<chess::Move>();
    qRegisterMetaType<QList<SquareMark>>();
    qRegisterMetaType<QList<ArrowMark>>();
    setMinimumSize(280, 280);
    set_board_theme(BOARD_THEMES.first().first);
    piece_set_name_ = PIECE_SETS.first().first;
    load_images();
    // The default choice runs the modal dialog; closing it without a button gives nullopt, which
    // cancels the move in try_move.
    choose_promotion = [this](Color color) -> std::optional<PieceType> {
        PromotionDialog dialog(color, this);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.chosen;
    };
}

BoardWidget::~BoardWidget() = default;

void BoardWidget::set_board_theme(const QString& name) {
    for (const auto& entry : BOARD_THEMES) {
        if (entry.first != name) continue;
        theme_name_ = name;
        colours_ = entry.second;
        update();
        return;
    }
}

void BoardWidget::set_piece_set(const QString& name) {
    const bool known = std::any_of(PIECE_SETS.begin(), PIECE_SETS.end(),
                                   [&](const auto& set) { return set.first == name; });
    if (!known) return;
    piece_set_name_ = name;
    load_images();
    update();
}

void BoardWidget::load_images() {
    const QString folder = piece_set_folder(piece_set_name_);
    // All twelve renderers are replaced; a zero pixmap size forces the next paint to rebuild the
    // pixmaps from them.
    for (int i = 0; i < 12; ++i) renderers_[i] = load_svg(piece_image_path(folder, piece_of_index(i)));
    pixmap_size_ = 0;
    pixmaps_.fill(QPixmap());
}

void BoardWidget::rebuild_pixmaps(int size) {
    // Rendered at the widget's current device pixel ratio, so the images stay sharp on
    // high-density screens.
    const qreal ratio = devicePixelRatioF();
    for (int i = 0; i < 12; ++i) {
        pixmaps_[i] = renderers_[i] ? render_svg(*renderers_[i], size, ratio) : QPixmap();
    }
    pixmap_size_ = size;
}

const QPixmap* BoardWidget::pixmap_for(Piece piece) const {
    const QPixmap& pm = pixmaps_[piece_index(piece)];
    // A piece without an image yields nullptr, which every draw call below checks.
    return pm.isNull() ? nullptr : &pm;
}

void BoardWidget::set_board(const chess::Board& b) {
    // Owners set their board again on every redraw, a clock tick included; a
    // piece the user holds stays in hand until the position really changes.
    if (!(b == board)) {
        board = b;
        clear_selection();
    }
    update();
}

void BoardWidget::set_last_move(const std::optional<chess::Move>& move) {
    last_move = move;
    update();
}

void BoardWidget::flip_board() {
    flipped = !flipped;
    update();
}

void BoardWidget::set_annotations(const QList<SquareMark>& squares, const QList<ArrowMark>& arrows) {
    // Unlike the user's clicks and clear_annotations, this replacement emits no
    // annotations_changed.
    marks_.set(squares, arrows);
    update();
}

void BoardWidget::clear_annotations() {
    // Clearing an empty set repaints nothing and emits nothing.
    if (marks_.empty()) return;
    marks_.clear();
    update();
    emit annotations_changed({}, {});
}

QPair<QList<SquareMark>, QList<ArrowMark>> BoardWidget::get_annotations() const {
    return {marks_.square_marks(), marks_.arrow_marks()};
}

int BoardWidget::square_size() const { return board_geometry::square_size(wanted_size_, width(), height()); }

QPoint BoardWidget::board_origin() const { return board_geometry::origin(square_size(), width(), height()); }

QRect BoardWidget::square_rect(Square sq) const {
    return board_geometry::square_rect(sq, board_origin(), square_size(), flipped);
}

std::optional<Square> BoardWidget::square_at(QPoint p) const {
    return board_geometry::square_at(p, board_origin(), square_size(), flipped);
}

// Asks for the wanted square size, while the actual size also depends on the space the layout
// gives.
QSize BoardWidget::sizeHint() const { return {8 * wanted_size_ + 2 * MARGIN, 8 * wanted_size_ + 2 * MARGIN}; }

void BoardWidget::change_zoom(int delta) {
    // Steps of 4 held in 30..110: from 108 a zoom-in gives 110, and the next one changes nothing
    // and returns early.
    const int size = std::clamp(wanted_size_ + delta, 30, 110);
    if (size == wanted_size_) return;
    wanted_size_ = size;
    // The cached pixmaps no longer fit the new size and are rebuilt on the next paint.
    pixmap_size_ = 0;
    updateGeometry();
    update();
}

void BoardWidget::zoom_in() { change_zoom(4); }
void BoardWidget::zoom_out() { change_zoom(-4); }

void BoardWidget::wheelEvent(QWheelEvent* event) {
    // Each wheel event zooms one step, however large its delta.
    const int dy = event->angleDelta().y();
    if (dy > 0) zoom_in();
    if (dy < 0) zoom_out();
    event->accept();
}

// --- Glide ----------------------------------------------------------------------------

void BoardWidget::setAnimPos(const QPoint& p) {
    glide_pos_ = p;
    update();
}

void BoardWidget::animate_move(const chess::Move& move, Piece piece, int duration_ms) {
    // A glide that is still running ends at once, its hidden piece shown again, before the new one
    // starts.
    if (glide_anim_) {
        glide_anim_->stop();
        delete glide_anim_;
        finish_glide();
    }
    // Top-left corners, because piece pixmaps are drawn from a square's top-left.
    const QPoint start = square_rect(move.from).topLeft(), end = square_rect(move.to).topLeft();
    glide_piece_ = piece;
    glide_dest_ = move.to;
    glide_active_ = true;
    glide_pos_ = start;
    // The animation drives the widget's "animPos" property from start to end; a negative duration
    // is clamped to 0.
    auto* anim = new QPropertyAnimation(this, "animPos", this);
    anim->setStartValue(start);
    anim->setEndValue(end);
    anim->setDuration(std::max(0, duration_ms));
    anim->setEasingCurve(QEasingCurve::InOutCubic);
    connect(anim, &QPropertyAnimation::finished, this, [this, anim] {
        finish_glide();
        anim->deleteLater();
    });
    glide_anim_ = anim;
    anim->start();
}

void BoardWidget::finish_glide() {
    glide_active_ = false;
    glide_piece_.reset();
    glide_dest_.reset();
    update();
}

// --- Mouse ----------------------------------------------------------------------------

void BoardWidget::clear_selection() {
    selected_square.reset();
    legal_targets.clear();
}

void BoardWidget::select(Square sq) {
    selected_square = sq;
    legal_targets.clear();
    // Targets come from the board's legal moves from this square; paintEvent marks them and the
    // mouse handlers accept only these.
    for (const chess::Move& m : board.legal_moves_from(sq)) legal_targets.insert(m.to);
    update();
}

void BoardWidget::start_drag(Square sq, QPoint pos) {
    drag_origin_ = sq;
    drag_pos_ = pos;
    dragging_ = true;
    setCursor(Qt::ClosedHandCursor);
    update();
}

void BoardWidget::mousePressEvent(QMouseEvent* event) {
    const auto sq = square_at(event->pos());
    // A right press only records the square; the mark is made on release.
    if (event->button() == Qt::RightButton) {
        right_press_ = sq;
        return;
    }
    if (event->button() != Qt::LeftButton || !interactive) return;
    if (!sq) {
        clear_selection();
        update();
        return;
    }
    const auto piece = board.piece_at(*sq);
    // A piece of the side to move, whichever side the user plays.
    const bool own_turn = piece && piece->color == board.turn();
    if (selected_square) {
        // With a selection, a click on a target moves, a click on another piece of the side to
        // move reselects it and starts a drag, and any other click clears the selection.
        if (legal_targets.count(*sq)) {
            try_move(*selected_square, *sq);
        } else if (own_turn) {
            select(*sq);
            start_drag(*sq, event->pos());
        } else {
            clear_selection();
            update();
        }
        return;
    }
    // A first selection also needs the piece to be the player_color side; the reselect branch
    // above does not check this.
    if (own_turn && piece->color == player_color) {
        select(*sq);
        start_drag(*sq, event->pos());
    }
}

void BoardWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    drag_pos_ = event->pos();
    update();
}

void BoardWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        const auto pressed = right_press_;
        right_press_.reset();
        const auto released = square_at(event->pos());
        // A press or release off the board does nothing.
        if (!pressed || !released) return;
        // A release on the pressed square steps that square's mark; elsewhere it steps the arrow
        // from the pressed square to the released one.
        if (*pressed == *released)
            marks_.cycle_square(*pressed);
        else
            marks_.cycle_arrow(*pressed, *released);
        update();
        emit annotations_changed(marks_.square_marks(), marks_.arrow_marks());
        return;
    }
    if (!dragging_) return;
    dragging_ = false;
    const auto origin = drag_origin_;
    drag_origin_.reset();
    setCursor(Qt::ArrowCursor);
    const auto target = square_at(event->pos());
    // A drop back on the origin keeps the selection, so a plain click leaves the piece selected
    // for a second click; a drop anywhere else that is not a target only repaints.
    if (origin && target && *target != *origin && legal_targets.count(*target))
        try_move(*origin, *target);
    else
        update();
}

void BoardWidget::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // A mouse menu over a square is swallowed, since right-clicks there make marks; off the board
    // the menu opens at the cursor, and a keyboard request opens it at the widget's centre.
    if (event->reason() == QContextMenuEvent::Mouse && square_at(event->pos())) return;
    emit menu_requested(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                   : mapToGlobal(rect().center()));
}

void BoardWidget::try_move(Square from, Square to) {
    std::optional<PieceType> promotion;
    const auto piece = board.piece_at(from);
    // A pawn that reaches the last rank needs a piece type; with no choose_promotion set, it
    // becomes a queen.
    if (piece && piece->type == PieceType::Pawn &&
        chess::square_rank(to) == (piece->color == Color::White ? 7 : 0)) {
        // The dialog runs its own event loop, in which the owner may replace or
        // delete this board.
        QPointer<BoardWidget> alive(this);
        const auto choice = choose_promotion ? choose_promotion(piece->color) : std::optional(PieceType::Queen);
        if (!alive) return;
        if (!choice) {
            clear_selection();
            update();
            return;
        }
        promotion = choice;
    }
    const chess::Move move(from, to, promotion);
    // Legality is checked after the promotion choice; an illegal move is dropped without a signal.
    const bool legal = board.is_legal(move);
    clear_selection();
    // Repaint either way: an owner that ignores the move must not leave the
    // old selection on screen.
    update();
    if (legal) emit move_made(move);
}

// --- Painting -------------------------------------------------------------------------

void BoardWidget::paint_arrow(QPainter& p, const BoardMarks::Arrow& arrow, int s) const {
    // The arrow runs from centre to centre of the two squares.
    const QPointF c1 = QRectF(square_rect(arrow.from)).center(), c2 = QRectF(square_rect(arrow.to)).center();
    const QPointF d = c2 - c1;
    const double length = std::hypot(d.x(), d.y());
    if (length < 1.0) return;
    const QPointF u = d / length;
    // Sizes scale with the square and have floors: at s = 60, the shaft is 9.6 wide, the head 21
    // long and its half-width 13.2.
    const double w = std::max(4.0, 0.16 * s), head = std::max(10.0, 0.35 * s), half = std::max(7.0, 0.22 * s);
    const QColor colour = anno_color(arrow.color);

    // The shaft stops 0.85 of the head's length short of the tip, so its round cap ends under the
    // head rather than past the tip.
    const QPointF shaft_end = c2 - 0.85 * head * u;
    QPen pen(colour, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPoint(int(c1.x()), int(c1.y())), QPoint(int(shaft_end.x()), int(shaft_end.y())));

    const QPointF base = c2 - head * u, normal(-u.y(), u.x());
    // The tip sits on the target square's centre, and the base corners lie half-width either side
    // along the normal.
    const QPointF triangle[] = {c2, base + half * normal, base - half * normal};
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(triangle, 3);
}

void BoardWidget::paintEvent(QPaintEvent*) {
    const int s = square_size();
    const QPoint o = board_origin();
    // The pixmaps are rebuilt whenever the square size differs from the one they were rendered
    // for.
    if (pixmap_size_ != s) rebuild_pixmaps(s);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // Frame and inner border.
    const QRect frame(o.x() - MARGIN, o.y() - MARGIN, 8 * s + 2 * MARGIN, 8 * s + 2 * MARGIN);
    QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
    gradient.setColorAt(0, colours_.frame_edge);
    gradient.setColorAt(0.3, colours_.frame);
    gradient.setColorAt(1, colours_.frame);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRect(frame);
    QColor inner = colours_.frame;
    inner.setAlpha(200);
    p.setPen(QPen(inner, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(o.x() - 1, o.y() - 1, 8 * s + 2, 8 * s + 2);

    // Coordinates.
    QFont coord_font(QStringLiteral("Segoe UI"));
    coord_font.setPointSize(std::max(7, MARGIN / 3));
    p.setFont(coord_font);
    p.setPen(COORD_CLR);
    for (int i = 0; i < 8; ++i) {
        const QChar file = QChar('a' + (flipped ? 7 - i : i));
        const QString rank = QString::number(flipped ? i + 1 : 8 - i);
        // Files are drawn in the bottom margin and ranks in the left margin; flipping reverses
        // both sequences.
        p.drawText(QPoint(o.x() + i * s + s / 2 - 4, o.y() + 8 * s + MARGIN - 5), QString(file));
        p.drawText(QPoint(o.x() - MARGIN + 6, o.y() + i * s + s / 2 + 4), rank);
    }

    // Squares and the overlays below the pieces.
    p.setPen(Qt::NoPen);
    for (Square sq = 0; sq < 64; ++sq) {
        // A square is light when file plus rank is odd: a1 (0 + 0) is dark and h1 (7 + 0) is
        // light.
        const bool light = (chess::square_file(sq) + chess::square_rank(sq)) % 2 == 1;
        p.fillRect(square_rect(sq), light ? colours_.light : colours_.dark);
    }
    // Overlays go in order: last move, square marks, selection, then check, so later fills lie
    // over earlier ones.
    if (last_move) {
        p.fillRect(square_rect(last_move->from), HIGHLIGHT);
        p.fillRect(square_rect(last_move->to), HIGHLIGHT);
    }
    for (const auto& mark : marks_.squares()) p.fillRect(square_rect(mark.sq), anno_color(mark.color));
    if (selected_square) p.fillRect(square_rect(*selected_square), HIGHLIGHT);
    // Only the king of the side to move can be in check, so only its square is filled.
    if (board.is_check())
        if (const auto king = board.king(board.turn())) p.fillRect(square_rect(*king), CHECK_CLR);

    // Pieces.
    for (Square sq = 0; sq < 64; ++sq) {
        const auto piece = board.piece_at(sq);
        if (!piece) continue;
        // The dragged piece is left off its origin square and drawn under the cursor further down.
        if (dragging_ && drag_origin_ == sq) continue;
        // During a glide the board already holds the piece on its destination, so it is hidden
        // there and drawn at glide_pos_ instead.
        if (glide_active_ && glide_dest_ == sq) continue;
        if (const QPixmap* pm = pixmap_for(*piece)) p.drawPixmap(square_rect(sq).topLeft(), *pm);
    }

    // Legal targets.
    if (selected_square) {
        for (Square sq : legal_targets) {
            const QPointF centre = QRectF(square_rect(sq)).center();
            // An occupied target, a capture, gets a ring around the piece; an empty one gets a
            // small dot.
            if (board.piece_at(sq)) {
                p.setPen(QPen(LEGAL_DOT, 0.07 * s));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(centre, 0.38 * s, 0.38 * s);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(LEGAL_DOT);
                p.drawEllipse(centre, 0.13 * s, 0.13 * s);
            }
        }
    }

    // Dragged and gliding pieces.
    if (dragging_ && drag_origin_) {
        if (const auto piece = board.piece_at(*drag_origin_)) {
            if (const QPixmap* pm = pixmap_for(*piece)) {
                p.setOpacity(0.85);
                // The dragged piece is centred on the cursor and drawn at 85 % opacity.
                p.drawPixmap(QPoint(drag_pos_.x() - s / 2, drag_pos_.y() - s / 2), *pm);
                p.setOpacity(1.0);
            }
        }
    }
    if (glide_active_ && glide_piece_)
        if (const QPixmap* pm = pixmap_for(*glide_piece_)) p.drawPixmap(glide_pos_, *pm);

    // Arrows are drawn last, over the pieces and every other layer.
    for (const auto& arrow : marks_.arrows()) paint_arrow(p, arrow, s);
}
