// The position set-up dialog: placing, dragging and erasing on the free board,
// the mode buttons, side to move and castling boxes, the FEN field and the
// question for a position that breaks the rules.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "chess_gui/dialogs/setup_position_dialog.h"
#include "scripted_prompts.h"

namespace {

// The standard start position as text, used to check the dialog's defaults and fallbacks.
const QString kStart = QString::fromLatin1(chess::STARTING_FEN);

// Callers pass only valid square names. The optional from parse_square is dereferenced without a
// check.
chess::Square sq(const char* name) { return *chess::parse_square(name); }

// The centre of a square in the board widget's own coordinates, taken from the static square_rect.
QPoint centre(const char* name) { return SetupBoardWidget::square_rect(sq(name)).center(); }

// A warning box takes the focus from the field, which then reports a finished
// edit once more while the box is still open.
struct RefocusingPrompts : ScriptedPrompts {
    QLineEdit* field = nullptr;
    void warning(QWidget* parent, const QString& title, const QString& text) override {
        ScriptedPrompts::warning(parent, title, text);
        // Re-sends editingFinished while the warning is being shown, so a test can check that the
        // dialog warns only once for one bad FEN.
        if (field) emit field->editingFinished();
    }
};

// Members are built in the order declared. prompts must exist before the dialog takes its address,
// and the board reference and spy need the dialog already built.
struct SetupDialog : ::testing::Test {
    RefocusingPrompts prompts;
    // With no FEN given (std::nullopt), the dialog opens on the start position.
    SetupPositionDialog dialog{std::nullopt, nullptr, &prompts};
    SetupBoardWidget& board = *dialog.board_widget;
    // The spy starts counting after construction, so its count covers only what each test does.
    QSignalSpy changes{dialog.board_widget, &SetupBoardWidget::fen_changed};

    SetupDialog() { prompts.field = dialog.fen_edit; }

    // Press and release on the same square centre, which makes a click rather than a drag.
    void press(Qt::MouseButton button, const char* square) {
        QTest::mousePress(&board, button, Qt::NoModifier, centre(square));
        QTest::mouseRelease(&board, button, Qt::NoModifier, centre(square));
    }
    // The release point may lie off the board, which is how a piece is dragged away.
    void drag(const char* from, QPoint to) {
        QTest::mousePress(&board, Qt::LeftButton, Qt::NoModifier, centre(from));
        QTest::mouseMove(&board, to);
        QTest::mouseRelease(&board, Qt::LeftButton, Qt::NoModifier, to);
    }
    std::optional<chess::Piece> at(const char* square) const { return board.board.piece_at(sq(square)); }
    // Finds the palette button whose piece symbol is the letter: uppercase for White, as 'Q'
    // places a white queen. Returns nullptr when no button matches.
    QPushButton* palette(char letter) const {
        for (const auto& [piece, button] : dialog.palette_buttons)
            if (piece.symbol() == letter) return button;
        return nullptr;
    }
    // The castling field is the third space-separated field of the FEN (section index 2).
    QString castling() const { return dialog.fen_edit->text().section(' ', 2, 2); }
    // Return on the field loads the text, with no need to leave the field.
    void type_fen(const QString& fen) {
        dialog.fen_edit->setText(fen);
        QTest::keyClick(dialog.fen_edit, Qt::Key_Return);
    }
};

}  // namespace

TEST_F(SetupDialog, OpensOnTheStandardPositionInMoveMode) {
    EXPECT_EQ(dialog.windowTitle(), "Setup Position");
    EXPECT_GE(dialog.minimumWidth(), 800);
    EXPECT_EQ(board.size(), QSize(BOARD_PX, BOARD_PX));
    EXPECT_EQ(dialog.fen_edit->text(), kStart);
    EXPECT_TRUE(dialog.white_button->isChecked());
    EXPECT_TRUE(dialog.move_button->isChecked());
    EXPECT_FALSE(dialog.erase_button->isChecked());
    EXPECT_EQ(dialog.palette_buttons.size(), 12);
    for (QCheckBox* box : {dialog.white_king_side, dialog.white_queen_side, dialog.black_king_side,
                           dialog.black_queen_side})
        EXPECT_TRUE(box->isChecked()) << box->text().toStdString();
    EXPECT_TRUE(dialog.ok_button->isDefault());
}

// The release point lies 30 px right of the board, so the e2 pawn is removed. Only one fen_changed
// is sent for the press, move and release together.
TEST_F(SetupDialog, DraggingOffTheBoardRemovesThePieceWithOneSignal) {
    drag("e2", QPoint(BOARD_PX + 30, 20));
    EXPECT_FALSE(at("e2"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(dialog.fen_edit->text(), "rnbqkbnr/pppppppp/8/8/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_FALSE(board.dragging());
}

// The white queen from d1 takes the place of the black pawn on d7.
TEST_F(SetupDialog, DraggingOntoASquareMovesAndReplaces) {
    drag("d1", centre("d7"));
    EXPECT_FALSE(at("d1"));
    EXPECT_EQ(at("d7"), (chess::Piece{chess::PieceType::Queen, chess::Color::White}));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(SetupDialog, ReleasingOnTheOriginChangesNothingButStillReports) {
    // A release 5 px off centre is still inside e2. The board does not change, yet fen_changed is
    // sent once.
    drag("e2", centre("e2") + QPoint(5, 5));
    EXPECT_EQ(board.get_fen(), kStart);
    EXPECT_EQ(changes.count(), 1);
}

// The signal count runs b1, g1 and g8 for 3. The right press on empty e4 at the start and the left
// press on e4 in erase mode send none.
TEST_F(SetupDialog, RightPressRemovesInEveryModeAndAnEmptySquareReportsNothing) {
    press(Qt::RightButton, "e4");
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(board.get_fen(), kStart);

    palette('Q')->click();
    press(Qt::RightButton, "b1");
    EXPECT_FALSE(at("b1"));
    EXPECT_EQ(changes.count(), 1);
    dialog.erase_button->click();
    press(Qt::RightButton, "g1");
    EXPECT_FALSE(at("g1"));
    press(Qt::LeftButton, "g8");
    EXPECT_FALSE(at("g8"));
    press(Qt::LeftButton, "e4");  // erasing an empty square is no change
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(SetupDialog, OnePressOnMoveDragLeavesThePalette) {
    palette('Q')->click();
    EXPECT_TRUE(palette('Q')->isChecked());
    EXPECT_FALSE(dialog.move_button->isChecked());
    press(Qt::LeftButton, "e4");
    EXPECT_EQ(at("e4"), (chess::Piece{chess::PieceType::Queen, chess::Color::White}));

    dialog.move_button->click();
    EXPECT_TRUE(dialog.move_button->isChecked());
    EXPECT_FALSE(palette('Q')->isChecked());
    // In move mode, a press starts a drag but leaves the pawn on e2 until the release puts it on
    // e3.
    QTest::mousePress(&board, Qt::LeftButton, Qt::NoModifier, centre("e2"));
    EXPECT_TRUE(board.dragging());
    EXPECT_EQ(at("e2"), (chess::Piece{chess::PieceType::Pawn, chess::Color::White}));
    QTest::mouseRelease(&board, Qt::LeftButton, Qt::NoModifier, centre("e3"));
    EXPECT_EQ(at("e3"), (chess::Piece{chess::PieceType::Pawn, chess::Color::White}));
}

TEST_F(SetupDialog, ExactlyOneModeButtonIsOnWhateverIsPressed) {
    const auto on_count = [&] {
        int on = dialog.erase_button->isChecked() + dialog.move_button->isChecked();
        for (const auto& entry : dialog.palette_buttons) on += entry.second->isChecked();
        return on;
    };
    // Buttons are clicked twice in a row to show that a second click leaves a mode checked instead
    // of turning all modes off.
    for (QPushButton* b : {palette('n'), palette('n'), dialog.erase_button, dialog.erase_button, palette('K'),
                           dialog.move_button, dialog.move_button}) {
        b->click();
        EXPECT_TRUE(b->isChecked()) << b->text().toStdString();
        EXPECT_EQ(on_count(), 1);
    }
}

TEST_F(SetupDialog, CastlingBoxesSetTheFieldAndFollowTheBoard) {
    dialog.white_queen_side->setChecked(false);
    EXPECT_EQ(castling(), "Kkq");
    EXPECT_EQ(board.board.castling_fen(), "Kkq");

    dialog.white_queen_side->setChecked(true);
    // With the a1 rook gone, the dialog clears the white queen-side box itself. Checking it again
    // is undone, and the field keeps "Kkq".
    press(Qt::RightButton, "a1");  // without its rook the right cannot stand
    EXPECT_FALSE(dialog.white_queen_side->isChecked());
    EXPECT_EQ(castling(), "Kkq");
    dialog.white_queen_side->setChecked(true);  // the library refuses it again
    EXPECT_FALSE(dialog.white_queen_side->isChecked());
    EXPECT_EQ(castling(), "Kkq");

    // Once all four rights are off, the field shows "-" for castling.
    for (QCheckBox* box : {dialog.white_king_side, dialog.black_king_side, dialog.black_queen_side})
        box->setChecked(false);
    EXPECT_EQ(castling(), "-");
}

TEST_F(SetupDialog, SideToMoveButtonsSetTheBoard) {
    dialog.black_button->setChecked(true);
    EXPECT_EQ(board.board.turn(), chess::Color::Black);
    EXPECT_EQ(dialog.fen_edit->text().section(' ', 1, 1), "b");
    dialog.white_button->setChecked(true);
    EXPECT_EQ(dialog.fen_edit->text().section(' ', 1, 1), "w");
}

TEST_F(SetupDialog, ATypedFenLoadsOnEnterWithoutPressingOk) {
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    // The spaces around the text are trimmed in the field. Enter loads the FEN without accepting
    // the dialog or showing any box.
    type_fen("  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b kq - 0 1 ");
    EXPECT_TRUE(dialog.black_button->isChecked());
    EXPECT_FALSE(dialog.white_king_side->isChecked());
    EXPECT_FALSE(dialog.white_queen_side->isChecked());
    EXPECT_TRUE(dialog.black_king_side->isChecked());
    EXPECT_TRUE(dialog.black_queen_side->isChecked());
    EXPECT_EQ(dialog.fen_edit->text(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b kq - 0 1");
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(SetupDialog, AnUnreadableFenWarnsOnceAndReverts) {
    // The FEN is changed from the start position first, so the revert can be seen to go back to
    // the board as it was, not to the default.
    dialog.white_queen_side->setChecked(false);
    const QString before = board.get_fen();
    // A rank of "9" covers more than eight files, so the text cannot be parsed. RefocusingPrompts
    // re-sends editingFinished during the warning, yet only one box is shown.
    type_fen("rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.last_box(), "Invalid FEN|Could not parse that FEN. Reverting.");
    EXPECT_EQ(dialog.fen_edit->text(), before);
    EXPECT_EQ(board.get_fen(), before);
    emit dialog.fen_edit->editingFinished();  // leaving the reverted field
    EXPECT_EQ(prompts.shown.size(), 1);
}

TEST_F(SetupDialog, PresetsEmptyAndRestoreTheBoard) {
    dialog.empty_button->click();
    EXPECT_EQ(dialog.fen_edit->text(), "8/8/8/8/8/8/8/8 w - - 0 1");
    EXPECT_FALSE(dialog.white_king_side->isChecked());
    dialog.starting_button->click();
    EXPECT_EQ(dialog.fen_edit->text(), kStart);
    EXPECT_TRUE(dialog.black_queen_side->isChecked());
    // Each preset sends one fen_changed, for two in all.
    EXPECT_EQ(changes.count(), 2);
    // Loading a FEN is the caller's act: it reports nothing, and a bad one keeps the board.
    EXPECT_TRUE(board.set_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    EXPECT_FALSE(board.set_fen("4k3/8/8"));
    EXPECT_EQ(board.get_fen(), "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(changes.count(), 2);
}

// An empty board with one pawn has no kings. Answering no keeps the dialog open with its result
// still Rejected. Answering yes accepts it with that same position.
TEST_F(SetupDialog, OkOnAPositionWithoutKingsAsksFirst) {
    dialog.show();
    dialog.empty_button->click();
    palette('P')->click();
    press(Qt::LeftButton, "e4");
    const QString kingless = board.get_fen();
    prompts.yes = false;
    dialog.ok_button->click();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.last_box(),
              "Invalid Position|This position is not legal (no white king, no black king).\nUse it anyway?");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(board.get_fen(), kingless);

    prompts.yes = true;
    dialog.ok_button->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.get_fen(), kingless);
}

TEST(SetupDialogStart, TakesTheGivenPositionAndIgnoresAnUnreadableOne) {
    ScriptedPrompts prompts;
    // The FEN has a halfmove clock of 3 and move number 40, and these must come back unchanged
    // from get_fen.
    const QString fen = "4k3/8/8/8/8/8/8/4K2R b K - 3 40";
    SetupPositionDialog given(fen, nullptr, &prompts);
    EXPECT_EQ(given.get_fen(), fen);
    EXPECT_TRUE(given.black_button->isChecked());
    EXPECT_TRUE(given.white_king_side->isChecked());
    EXPECT_FALSE(given.white_queen_side->isChecked());
    given.ok_button->click();
    EXPECT_EQ(given.result(), QDialog::Accepted);

    // A starting text that cannot be read falls back to the start position without asking
    // anything.
    SetupPositionDialog garbage(QStringLiteral("not a position"), nullptr, &prompts);
    EXPECT_EQ(garbage.get_fen(), kStart);
    EXPECT_TRUE(prompts.shown.isEmpty());
}
