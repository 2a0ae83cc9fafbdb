// The board: its geometry, its marks, moves made with the mouse, zoom and
// what it paints at square centres.
#include "chess_gui/board_widget.h"
#include "chess_gui/paths.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

namespace {

using chess::Color;
using chess::Move;
using chess::PieceType;

// Dereferences the optional from parse_square without a check, so callers must pass only
// well-formed names such as "e4".
chess::Square sq(const char* name) { return *chess::parse_square(name); }

// A bad FEN is recorded as a non-fatal failure and a default board comes back, so the test keeps
// running and reports every bad string rather than stopping at the first.
chess::Board fen(const char* text) {
    auto b = chess::Board::from_fen(text);
    EXPECT_TRUE(b.has_value()) << text;
    return b ? *b : chess::Board();
}

// --- Geometry ---------------------------------------------------------------------

TEST(BoardGeometry, FloorDivisionRoundsDownBelowZero) {
    using board_geometry::floor_div;
    EXPECT_EQ(floor_div(7, 2), 3);
    // Plain C++ division truncates toward zero, so -1 / 60 would give 0. Flooring gives -1, which
    // puts a point one pixel left of the origin in column -1 rather than column 0.
    EXPECT_EQ(floor_div(-1, 60), -1);
    EXPECT_EQ(floor_div(-60, 60), -1);
    EXPECT_EQ(floor_div(-61, 60), -2);
    EXPECT_EQ(floor_div(0, 8), 0);
}

TEST(BoardGeometry, SquareSizeFollowsZoomAndShrinksWithTheWidget) {
    // Each row is wanted size, widget width, widget height and expected square size. The expected
    // values fit min(wanted, (smaller side - 48) / 8), never below 1. For example, 300x500 gives
    // (300 - 48) / 8 = 31, 400x400 caps the wanted 110 at 44, and 40x40 goes negative and is held
    // at 1.
    const struct { int wanted, w, h, size; } cases[] = {
        {60, 528, 528, 60}, {60, 1000, 700, 60}, {60, 300, 500, 31}, {110, 400, 400, 44}, {60, 40, 40, 1}, {60, 10, 10, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(board_geometry::square_size(c.wanted, c.w, c.h), c.size) << c.w << "x" << c.h;
    // Centred in a wider widget.
    EXPECT_EQ(board_geometry::origin(60, 1000, 700), QPoint(260, 110));
}

TEST(BoardGeometry, SquaresAndPointsBothWays) {
    const QPoint o(24, 24);
    // Rank 1 is drawn at the bottom: a1's top is 24 + 7 * 60 = 444. Flipping swaps the corners, so
    // h8 takes a1's rectangle.
    EXPECT_EQ(board_geometry::square_rect(sq("a1"), o, 60, false), QRect(24, 444, 60, 60));
    EXPECT_EQ(board_geometry::square_rect(sq("h8"), o, 60, false), QRect(444, 24, 60, 60));
    EXPECT_EQ(board_geometry::square_rect(sq("h8"), o, 60, true), QRect(24, 444, 60, 60));
    // Mapping every square's centre back through square_at must return the same square, in both
    // orientations.
    for (bool flipped : {false, true})
        for (chess::Square s = 0; s < 64; ++s)
            EXPECT_EQ(board_geometry::square_at(board_geometry::square_rect(s, o, 60, flipped).center(), o, 60, flipped), s);
    // Just off each edge: no square (truncating division would give the edge squares).
    for (QPoint p : {QPoint(23, 100), QPoint(100, 23), QPoint(504, 100), QPoint(100, 504)})
        EXPECT_FALSE(board_geometry::square_at(p, o, 60, false).has_value()) << p.x() << "," << p.y();
}

// --- Marks ------------------------------------------------------------------------

TEST(BoardMarksTest, RightClicksCycleThroughTheColoursAndBackToNone) {
    BoardMarks marks;
    QStringList seen;
    // Five right clicks on one square step through G, R, Y and B, then remove the mark, leaving
    // the set empty again.
    for (int i = 0; i < 5; ++i) {
        marks.cycle_square(sq("e4"));
        seen << (marks.square_marks().isEmpty() ? QString("-") : marks.square_marks()[0].color);
    }
    EXPECT_EQ(seen, QStringList({"G", "R", "Y", "B", "-"}));
    EXPECT_TRUE(marks.empty());
}

TEST(BoardMarksTest, ChangedMarksKeepTheirPlaceAndArrowsHaveADirection) {
    BoardMarks marks;
    marks.cycle_square(sq("a1"));
    marks.cycle_square(sq("b2"));
    marks.cycle_square(sq("a1"));  // a1 turns red, stays first
    EXPECT_EQ(marks.square_marks(), (QList<SquareMark>{{"a1", "R"}, {"b2", "G"}}));
    for (int i = 0; i < 4; ++i) marks.cycle_square(sq("a1"));  // removed, then made anew: last
    EXPECT_EQ(marks.square_marks(), (QList<SquareMark>{{"b2", "G"}, {"a1", "G"}}));

    // Arrows are keyed by direction: e2→e4 and e4→e2 are separate marks. Only the second click on
    // e4→e2 advances it, to R.
    marks.cycle_arrow(sq("e2"), sq("e4"));
    marks.cycle_arrow(sq("e4"), sq("e2"));
    marks.cycle_arrow(sq("e4"), sq("e2"));
    EXPECT_EQ(marks.arrow_marks(), (QList<ArrowMark>{{"e2", "e4", "G"}, {"e4", "e2", "R"}}));
}

TEST(BoardMarksTest, SetNormalisesAndSkipsBadEntries) {
    BoardMarks marks;
    // Square names and colours are case-folded and an empty colour becomes G. An unknown square
    // (z9), unknown colour (X or P), same-square arrow and missing end are dropped. The later
    // "e4","B" overwrites the earlier e4 entry but keeps its first place.
    marks.set({{"E4", "g"}, {"d5", ""}, {"z9", "G"}, {"c3", "X"}, {"e4", "B"}},
              {{"E2", "E4", "r"}, {"e2", "e2", "G"}, {"a1", "", "G"}, {"h1", "h8", "P"}, {"a2", "a3", ""}});
    EXPECT_EQ(marks.square_marks(), (QList<SquareMark>{{"e4", "B"}, {"d5", "G"}}));
    EXPECT_EQ(marks.arrow_marks(), (QList<ArrowMark>{{"e2", "e4", "R"}, {"a2", "a3", "G"}}));
    marks.set({}, {});
    EXPECT_TRUE(marks.empty());
}

// --- The widget -------------------------------------------------------------------

class BoardWidgetTest : public ::testing::Test {
protected:
    // One temporary directory serves the whole suite; set_test_root points paths at it together
    // with the source directory, so no test touches real user data.
    static void SetUpTestSuite() {
        root_ = new QTemporaryDir;
        paths::set_test_root(root_->path(), MAROVANT_SOURCE_DIR);
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir removes the directory, and resetting the pointer keeps a
        // later suite run from seeing a dangling value.
        delete root_;
        root_ = nullptr;
    }

    void SetUp() override {
        // 8 * 60 + 48 = 528 equals the size hint at the default zoom, so squares are exactly 60
        // and the origin is (24, 24). Later expectations such as QRect(24, 444, 60, 60) rely on
        // this.
        board_.resize(8 * 60 + 48, 8 * 60 + 48);
        board_.show();
        // Mouse events and grab() need an exposed window; the ASSERT ends the test at once if it
        // never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&board_));
    }

    // Using the widget's own square_rect keeps clicks correct after a flip or zoom.
    QPoint centre(const char* name) const { return board_.square_rect(sq(name)).center(); }
    void click(const char* name, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(&board_, button, Qt::NoModifier, centre(name));
    }
    // Each call re-renders the whole widget, so the colour reflects every change made just before.
    QColor pixel(const char* name) { return board_.grab().toImage().pixelColor(centre(name)); }

    static QTemporaryDir* root_;
    // A fresh widget is built for each test, because gtest constructs a new fixture per TEST_F,
    // while root_ is shared.
    BoardWidget board_;
};
QTemporaryDir* BoardWidgetTest::root_ = nullptr;

TEST_F(BoardWidgetTest, ClickClickAndDragBothMakeTheMove) {
    QSignalSpy moves(&board_, &BoardWidget::move_made);
    click("e2");
    // The first click only selects; legal_targets holds the pawn's two pushes.
    EXPECT_EQ(board_.selected_square, sq("e2"));
    EXPECT_EQ(board_.legal_targets, (std::set<chess::Square>{sq("e3"), sq("e4")}));
    click("e4");
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves[0][0].value<Move>(), Move(sq("e2"), sq("e4")));
    // A completed move clears both the selection and the targets.
    EXPECT_FALSE(board_.selected_square.has_value());
    EXPECT_TRUE(board_.legal_targets.empty());

    QTest::mousePress(&board_, Qt::LeftButton, Qt::NoModifier, centre("g1"));
    // The drag passes over g2, an own piece, on its way; only the release square decides the move.
    QTest::mouseMove(&board_, centre("g2"));
    QTest::mouseMove(&board_, centre("f3"));
    QTest::mouseRelease(&board_, Qt::LeftButton, Qt::NoModifier, centre("f3"));
    ASSERT_EQ(moves.count(), 2);
    EXPECT_EQ(moves[1][0].value<Move>(), Move(sq("g1"), sq("f3")));
    // The widget keeps its board: the owner sets the new one.
    EXPECT_EQ(board_.board, chess::Board());
}

// Owners set their board again whenever they redraw (a clock tick, a status
// line); only a new position may drop the piece the user is holding.
TEST_F(BoardWidgetTest, SettingTheSamePositionKeepsAMoveInHandANewOneDropsIt) {
    // Both the FEN board, which differs from the start only in its counters, and the board after
    // e2e4 are not equal to the start position. Only a board equal to the current one keeps the
    // piece in hand.
    chess::Board after_e4;
    after_e4.push(Move(sq("e2"), sq("e4")));
    const std::vector<std::tuple<const char*, chess::Board, bool>> cases{
        {"same position", chess::Board(), true},
        {"another position", fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 2"), false},
        {"same squares, other history", after_e4, false},
    };
    // Each way calls set_board between picking up e2 and dropping on e4, the moment an owner's
    // redraw could arrive.
    const std::vector<std::pair<const char*, std::function<void(const chess::Board&)>>> ways{
        {"click-click", [&](const chess::Board& b) {
             click("e2");
             board_.set_board(b);
             click("e4");
         }},
        {"drag", [&](const chess::Board& b) {
             QTest::mousePress(&board_, Qt::LeftButton, Qt::NoModifier, centre("e2"));
             board_.set_board(b);
             QTest::mouseMove(&board_, centre("e4"));
             QTest::mouseRelease(&board_, Qt::LeftButton, Qt::NoModifier, centre("e4"));
         }},
    };
    for (const auto& [name, position, kept] : cases) {
        for (const auto& [way, move] : ways) {
            // The start position is restored before each pair so every attempt begins alike; the
            // spy is made afterwards to count only this attempt.
            board_.set_board(chess::Board());
            QSignalSpy moves(&board_, &BoardWidget::move_made);
            move(position);
            EXPECT_EQ(moves.count(), kept ? 1 : 0) << name << ", " << way;
            // The selection is gone in every case, either because the move finished or because the
            // new board dropped it.
            EXPECT_FALSE(board_.selected_square.has_value()) << name << ", " << way;
        }
    }
}

TEST_F(BoardWidgetTest, OnlyThePlayersPiecesOnTheirTurnCanBePickedUp) {
    QSignalSpy moves(&board_, &BoardWidget::move_made);
    click("e7");  // Black's piece, White to move
    EXPECT_FALSE(board_.selected_square.has_value());
    board_.player_color = Color::Black;
    click("e2");  // White to move, but the user plays Black
    EXPECT_FALSE(board_.selected_square.has_value());

    board_.player_color = Color::White;
    click("e2");
    click("a6");  // neither a target nor an own piece
    EXPECT_FALSE(board_.selected_square.has_value());
    click("e2");
    click("d2");  // another own piece: reselect
    EXPECT_EQ(board_.selected_square, sq("d2"));
    QTest::mouseClick(&board_, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));  // off the board
    EXPECT_FALSE(board_.selected_square.has_value());

    // With interactive off, left clicks select nothing. The zero count at the end shows that no
    // click in this test made a move.
    board_.interactive = false;
    click("e2");
    EXPECT_FALSE(board_.selected_square.has_value());
    EXPECT_EQ(moves.count(), 0);
}

TEST_F(BoardWidgetTest, PromotionAsksForThePiece) {
    // A lone white pawn on a7 with both kings away from a8, so a7-a8 is a legal promotion.
    board_.set_board(fen("4k3/P7/8/8/8/8/8/4K3 w - - 0 1"));
    QSignalSpy moves(&board_, &BoardWidget::move_made);
    std::optional<PieceType> answer = PieceType::Knight;
    int asked = 0;
    // The hook stands in for the dialog: it gets the mover's colour and returns the chosen piece,
    // or nothing when the user cancels.
    board_.choose_promotion = [&](Color c) {
        EXPECT_EQ(c, Color::White);
        ++asked;
        return answer;
    };
    click("a7");
    click("a8");
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves[0][0].value<Move>(), Move(sq("a7"), sq("a8"), PieceType::Knight));

    answer.reset();  // dialog closed
    click("a7");
    click("a8");
    // A cancelled choice emits no move, clears the selection and leaves the board as it was; asked
    // == 2 shows the hook was still consulted.
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(board_.selected_square.has_value());
    EXPECT_EQ(board_.board, fen("4k3/P7/8/8/8/8/8/4K3 w - - 0 1"));
}

TEST_F(BoardWidgetTest, PromotionDialogOffersFourPiecesAndDefaultsToQueen) {
    PromotionDialog dialog(Color::Black);
    EXPECT_EQ(dialog.windowTitle(), "Promote");
    // Queen is preset, so accepting without choosing still promotes to a queen.
    EXPECT_EQ(dialog.chosen, PieceType::Queen);
    const auto buttons = dialog.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 4);
    QStringList texts;
    for (auto* b : buttons) texts << b->text();
    EXPECT_EQ(texts, QStringList({"Q", "R", "B", "N"}));
    EXPECT_EQ(buttons[0]->size(), QSize(48, 36));
    // Buttons come in Q, R, B, N order, so index 2 is the bishop; clicking it sets chosen and
    // accepts without exec().
    buttons[2]->click();
    EXPECT_EQ(dialog.chosen, PieceType::Bishop);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(BoardWidgetTest, RightButtonMarksEvenWhenNotInteractive) {
    board_.interactive = false;
    QSignalSpy changes(&board_, &BoardWidget::annotations_changed);
    // Each change emits the full square list as argument 0 and the arrow list as argument 1.
    click("e4", Qt::RightButton);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].value<QList<SquareMark>>(), (QList<SquareMark>{{"e4", "G"}}));

    // A right press on one square and release on another makes an arrow from the press square to
    // the release square.
    QTest::mousePress(&board_, Qt::RightButton, Qt::NoModifier, centre("g1"));
    QTest::mouseRelease(&board_, Qt::RightButton, Qt::NoModifier, centre("f3"));
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes[1][1].value<QList<ArrowMark>>(), (QList<ArrowMark>{{"g1", "f3", "G"}}));

    // Off the board at either end: nothing.
    QTest::mousePress(&board_, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mouseRelease(&board_, Qt::RightButton, Qt::NoModifier, centre("e4"));
    QTest::mousePress(&board_, Qt::RightButton, Qt::NoModifier, centre("e4"));
    QTest::mouseRelease(&board_, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    // Neither off-board gesture changed the marks, so the count stays at 2.
    EXPECT_EQ(changes.count(), 2);

    // The mark is painted: e4 (light) is no longer its plain colour.
    EXPECT_NE(pixel("e4"), QColor(238, 237, 213));
    // Clearing emits once with empty lists.
    board_.clear_annotations();
    EXPECT_EQ(changes.count(), 3);
    EXPECT_TRUE(changes[2][0].value<QList<SquareMark>>().isEmpty());
    board_.clear_annotations();  // nothing left: no signal
    EXPECT_EQ(changes.count(), 3);

    // Setting marks from code does not emit; only user gestures and clear_annotations do, and
    // get_annotations returns the squares first.
    board_.set_annotations({{"d4", "R"}}, {});
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(board_.get_annotations().first, (QList<SquareMark>{{"d4", "R"}}));
}

TEST_F(BoardWidgetTest, PaintsSquaresHighlightsAndFlips) {
    // An empty board leaves only square colours at the centres, so exact pixel checks are
    // possible.
    board_.set_board(chess::Board::empty());
    EXPECT_EQ(pixel("a1"), QColor(119, 154, 101));
    EXPECT_EQ(pixel("h1"), QColor(238, 237, 213));
    board_.set_board_theme("Brown");
    EXPECT_EQ(pixel("a1"), QColor(181, 136, 99));
    // An unknown theme name is ignored and the previous theme stays.
    board_.set_board_theme("NoSuchSet");
    EXPECT_EQ(board_.board_theme(), "Brown");

    board_.set_last_move(Move(sq("a1"), sq("a2")));
    const QColor lit = pixel("a1");
    // The last-move tint raises the red channel above the plain brown dark square's 181.
    EXPECT_GT(lit.red(), 181);  // yellow over brown
    board_.set_last_move(std::nullopt);

    board_.flip_board();
    EXPECT_TRUE(board_.flipped);
    // After the flip, h8 sits where a1 was, and a1's centre still shows the plain dark colour.
    EXPECT_EQ(board_.square_rect(sq("h8")), QRect(24, 444, 60, 60));
    EXPECT_EQ(pixel("a1"), QColor(181, 136, 99));

    // A king in check gets the warning colour.
    board_.flip_board();
    board_.set_board_theme("Green");
    board_.set_board(fen("4k3/8/8/8/8/8/8/r3K3 w - - 0 1"));
    // The sample is taken near the square's corner so the king glyph at the centre does not affect
    // it.
    const QColor e1 = board_.grab().toImage().pixelColor(board_.square_rect(sq("e1")).topLeft() + QPoint(2, 2));
    // CHECK_CLR at alpha 140 over the dark square.
    EXPECT_NEAR(e1.red(), 182, 2);
    // The tolerance of 2 absorbs rounding in alpha blending.
    EXPECT_NEAR(e1.green(), 107, 2);
}

TEST_F(BoardWidgetTest, LegalTargetsShowDotsOnEmptySquaresAndRingsOnCaptures) {
    // The d2 pawn can push to d3 and d4 or take the black pawn on c3.
    board_.set_board(fen("4k3/8/8/8/8/2p5/3P4/4K3 w - - 0 1"));
    // Reference colours are taken before selecting. The offset 0.38 * 60 = 22.8 truncates to 22
    // pixels right of centre, where the capture ring is expected.
    const QColor plain_d3 = pixel("d3"), plain_c3_edge = board_.grab().toImage().pixelColor(
        board_.square_rect(sq("c3")).center() + QPoint(int(0.38 * 60), 0));
    click("d2");
    ASSERT_EQ(board_.legal_targets, (std::set<chess::Square>{sq("c3"), sq("d3"), sq("d4")}));
    const QImage img = board_.grab().toImage();
    // A dot darkens the centre of an empty target...
    EXPECT_LT(img.pixelColor(centre("d3")).lightness(), plain_d3.lightness());
    // ...a ring runs through an occupied one, leaving its centre alone.
    const QPoint ring = board_.square_rect(sq("c3")).center() + QPoint(int(0.38 * 60), 0);
    EXPECT_LT(img.pixelColor(ring).lightness(), plain_c3_edge.lightness());
    // The corner of c3 keeps the plain dark colour, so the ring does not fill the square.
    EXPECT_EQ(img.pixelColor(board_.square_rect(sq("c3")).topLeft() + QPoint(2, 2)), QColor(119, 154, 101));
}

TEST_F(BoardWidgetTest, SignalsArriveOverQueuedConnections) {
    std::vector<Move> made;
    int marked = 0;
    QObject receiver;
    // Queued delivery copies the arguments through Qt's meta-type system, so this fails if Move or
    // the mark lists cannot be queued.
    QObject::connect(&board_, &BoardWidget::move_made, &receiver, [&](Move m) { made.push_back(m); },
                     Qt::QueuedConnection);
    QObject::connect(&board_, &BoardWidget::annotations_changed, &receiver,
                     [&](QList<SquareMark> squares, QList<ArrowMark>) { marked += squares.size(); },
                     Qt::QueuedConnection);
    click("e2");
    click("e4");
    click("a3", Qt::RightButton);
    // QTRY keeps spinning the event loop until the queued call arrives or 20 s pass.
    QTRY_COMPARE_WITH_TIMEOUT(int(made.size()), 1, 20000);
    EXPECT_EQ(made[0], Move(sq("e2"), sq("e4")));
    QTRY_COMPARE_WITH_TIMEOUT(marked, 1, 20000);
}

TEST_F(BoardWidgetTest, PositionsThatBreakTheRulesPaintAndTakeClicks) {
    // Set-up boards and previews show positions no game can reach.
    for (const char* text : {"8/8/8/8/8/8/8/8 w - - 0 1", "K6K/8/8/8/8/8/8/P6k w - - 0 1",
                             "4k3/8/8/8/8/8/8/4K2R b K - 0 1", "kq6/8/8/8/8/8/8/KQ6 w - - 0 1"}) {
        auto b = chess::Board::from_fen(text);
        ASSERT_TRUE(b.has_value()) << text;
        board_.set_board(*b);
        EXPECT_FALSE(board_.grab().isNull());
        for (const char* name : {"a1", "h8", "a8", "h1", "e1"}) click(name);
    }
}

TEST_F(BoardWidgetTest, PiecesOfEverySetAreDrawn) {
    for (const auto& set : PIECE_SETS) {
        board_.set_piece_set(set.first);
        EXPECT_EQ(board_.piece_set(), set.first);
        const QImage img = board_.grab().toImage();
        const QRect e1 = board_.square_rect(sq("e1"));
        int other = 0;
        // The start position puts a piece on e1. More than 300 of its 3600 pixels must differ from
        // both square colours, which shows the set's artwork was drawn.
        for (int y = e1.top(); y <= e1.bottom(); ++y)
            for (int x = e1.left(); x <= e1.right(); ++x)
                if (img.pixelColor(x, y) != QColor(119, 154, 101) && img.pixelColor(x, y) != QColor(238, 237, 213)) ++other;
        EXPECT_GT(other, 300) << set.first.toStdString();
    }
    board_.set_piece_set("Unknown");
    // An unknown set name falls back to the last entry of PIECE_SETS, and its folder name to
    // "pieces".
    EXPECT_EQ(board_.piece_set(), PIECE_SETS.last().first);
    EXPECT_EQ(piece_set_folder("Unknown"), "pieces");
}

TEST_F(BoardWidgetTest, ZoomStepsWithinLimitsAndByWheel) {
    EXPECT_EQ(board_.wanted_square_size(), 60);
    // 8 * 60 + 48 = 528, the board plus its margins.
    EXPECT_EQ(board_.sizeHint(), QSize(528, 528));
    std::vector<int> sizes;
    for (int i = 0; i < 14; ++i) {
        board_.zoom_in();
        sizes.push_back(board_.wanted_square_size());
    }
    // Steps are 4: the 12th step gives 60 + 12 * 4 = 108, the 13th is clamped to 110, and further
    // steps stay there.
    EXPECT_EQ(sizes[0], 64);
    EXPECT_EQ(sizes[11], 108);
    EXPECT_EQ(sizes[12], 110);
    EXPECT_EQ(sizes[13], 110);
    for (int i = 0; i < 30; ++i) board_.zoom_out();
    // Zooming out stops at 30, giving a size hint of 8 * 30 + 48 = 288.
    EXPECT_EQ(board_.wanted_square_size(), 30);
    EXPECT_EQ(board_.sizeHint(), QSize(288, 288));

    // An angle delta of +120 is one wheel notch up and zooms in one step, 30 to 34; the matching
    // notch down returns to 30.
    QWheelEvent up(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(&board_, &up);
    EXPECT_EQ(board_.wanted_square_size(), 34);
    QWheelEvent down(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(&board_, &down);
    EXPECT_EQ(board_.wanted_square_size(), 30);
}

TEST_F(BoardWidgetTest, GlideHidesTheDestinationUntilItEnds) {
    chess::Board after;
    after.push(Move(sq("e2"), sq("e4")));
    // The widget already holds the position after e2e4, so the glide is drawn over the finished
    // position.
    board_.set_board(after);
    board_.animate_move(Move(sq("e2"), sq("e4")), chess::Piece{PieceType::Pawn, Color::White}, 40);
    EXPECT_TRUE(board_.gliding());
    // The glide starts at the from-square's top-left corner.
    EXPECT_EQ(board_.animPos(), board_.square_rect(sq("e2")).topLeft());
    // A second glide finishes the first at once.
    board_.animate_move(Move(sq("e7"), sq("e5")), chess::Piece{PieceType::Pawn, Color::Black}, 40);
    EXPECT_TRUE(board_.gliding());
    // QTRY lets the event loop run the animation until it finishes or 20 s pass; the piece ends on
    // the second glide's target.
    QTRY_VERIFY_WITH_TIMEOUT(!board_.gliding(), 20000);
    EXPECT_EQ(board_.animPos(), board_.square_rect(sq("e5")).topLeft());
}

}  // namespace
