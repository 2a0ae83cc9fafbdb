/*
 * Builds a position dialog around one line edit. The preset buttons and the "Starting Position"
 * and "Empty Board" buttons only overwrite the edit's text. validate() and accept() both run
 * check_fen() on the trimmed text. validate() reports any of the three outcomes in a message box
 * and leaves the dialog open. accept() closes only when the result is Valid, and otherwise warns
 * and stays open.
 */
#include "chess_gui/dialogs/fen_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "chess_gui/ui_prompts.h"
#include "chesslib/board.h"

namespace {
// The board with no pieces, White to move, no castling rights or en passant square, halfmove clock
// 0, move 1.
const char* const EMPTY_FEN = "8/8/8/8/8/8/8/8 w - - 0 1";

struct Preset {
    const char* label;
    const char* fen;
};
// Each entry becomes one button in the "Common Positions" row, in this order, so adding an entry
// here is enough to add a button.
const Preset COMMON_POSITIONS[] = {{"Lucena Position", "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1"},
                                   {"Philidor Position", "2k5/8/3K4/8/8/3r4/1R6/8 w - - 0 1"},
                                   {"KBN vs K", "8/8/8/8/8/2k5/8/K1B1N3 w - - 0 1"}};
}  // namespace

FenDialog::FenDialog(const std::optional<QString>& current_fen, QWidget* parent, UiPrompts* ui_prompts)
    : QDialog(parent), prompts_(ui_prompts) {
    setWindowTitle(QStringLiteral("Setup Position"));
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(450);
    auto* column = new QVBoxLayout(this);

    auto* fen_group = new QGroupBox(QStringLiteral("FEN String"), this);
    auto* fen_column = new QVBoxLayout(fen_group);
    fen_edit = new QLineEdit(fen_group);
    fen_edit->setPlaceholderText(QStringLiteral("Paste FEN here..."));
    // Without a current position the field starts at the standard opening position.
    fen_edit->setText(current_fen ? *current_fen : QString::fromLatin1(chess::STARTING_FEN));
    fen_column->addWidget(fen_edit);
    auto* fen_buttons = new QHBoxLayout;
    // put(fen) returns a slot that holds its own copy of fen, so each button keeps its text after
    // the loop variable and temporaries are gone; clicking only sets the text and checks nothing.
    auto put = [this](const QString& fen) { return [this, fen] { fen_edit->setText(fen); }; };
    auto* start = new QPushButton(QStringLiteral("Starting Position"), fen_group);
    auto* empty = new QPushButton(QStringLiteral("Empty Board"), fen_group);
    auto* check = new QPushButton(QStringLiteral("Validate"), fen_group);
    connect(start, &QPushButton::clicked, this, put(QString::fromLatin1(chess::STARTING_FEN)));
    connect(empty, &QPushButton::clicked, this, put(QString::fromLatin1(EMPTY_FEN)));
    connect(check, &QPushButton::clicked, this, &FenDialog::validate);
    for (QPushButton* b : {start, empty, check}) fen_buttons->addWidget(b);
    fen_column->addLayout(fen_buttons);
    column->addWidget(fen_group);

    auto* common_group = new QGroupBox(QStringLiteral("Common Positions"), this);
    auto* common_row = new QHBoxLayout(common_group);
    for (const Preset& preset : COMMON_POSITIONS) {
        auto* b = new QPushButton(QString::fromLatin1(preset.label), common_group);
        connect(b, &QPushButton::clicked, this, put(QString::fromLatin1(preset.fen)));
        common_row->addWidget(b);
    }
    column->addWidget(common_group);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    ok->setStyleSheet(QStringLiteral("font-weight: bold; padding: 8px 20px;"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &FenDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
}

// Falls back to standard_prompts() when the constructor was given no UiPrompts.
UiPrompts& FenDialog::prompts() const { return prompts_ ? *prompts_ : standard_prompts(); }

QString FenDialog::get_fen() const { return fen_edit->text().trimmed(); }

void FenDialog::validate() {
    const FenCheck result = check_fen(get_fen());
    switch (result.kind) {
    case FenCheck::Kind::Valid:
        prompts().information(this, QStringLiteral("Valid"), QStringLiteral("FEN is valid!"));
        break;
    case FenCheck::Kind::Illegal:
        prompts().warning(this, QStringLiteral("Invalid"),
                          QStringLiteral("FEN parses but position is invalid:\n") + result.detail);
        break;
    case FenCheck::Kind::Unreadable:
        prompts().warning(this, QStringLiteral("Error"), QStringLiteral("Invalid FEN:\n") + result.detail);
        break;
    }
}

void FenDialog::accept() {
    const FenCheck result = check_fen(get_fen());
    // Unlike validate(), the Illegal case shows a fixed message without result.detail, while the
    // Unreadable case shows only the detail.
    if (result.kind == FenCheck::Kind::Illegal) {
        prompts().warning(this, QStringLiteral("Invalid Position"), QStringLiteral("Position is not legal. Please fix it."));
        return;
    }
    if (result.kind == FenCheck::Kind::Unreadable) {
        prompts().warning(this, QStringLiteral("Invalid FEN"), result.detail);
        return;
    }
    // Reached only for Kind::Valid, since the other two kinds returned above.
    QDialog::accept();
}
