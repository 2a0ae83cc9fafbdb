/*
 * Builds the annotation dialog: a comment editor and a five-column grid of checkable buttons, one
 * for each entry of COMMON_NAGS, kept in buttons_ by NAG number. The public text and nags start
 * from the caller's values, and only accept() overwrites them from the editor and the checked
 * buttons, so Cancel or closing the window leaves the opening values.
 */
#include "chess_gui/dialogs/annotation_editor_dialog.h"

#include "chess_gui/symbol_font.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Listed in button order, not by number: the move marks come first, then the judgements of the
// position.
const CommonNag COMMON_NAGS[15] = {
    {1, "!", "Good move"},
    {5, "!?", "Interesting move"},
    {3, "!!", "Brilliant move"},
    {2, "?", "Mistake"},
    {6, "?!", "Dubious"},
    {4, "??", "Blunder"},
    {10, "=", "Equal position"},
    {13, "\u221e", "Unclear position"},
    {14, "\u2a72", "White slight advantage"},
    {15, "\u2a71", "Black slight advantage"},
    {16, "\u00b1", "White clear advantage"},
    {17, "\u2213", "Black clear advantage"},
    {18, "+\u2212", "White winning"},
    {19, "\u2212+", "Black winning"},
    {22, "\u2a00", "Zugzwang"},
};

AnnotationEditorDialog::AnnotationEditorDialog(const QString& move_san, const QString& current_text,
                                               const std::optional<NagSet>& current_nags, QWidget* parent)
    : QDialog(parent), text(current_text), nags(current_nags.value_or(NagSet{})) {
    setWindowTitle(move_san.isEmpty() ? QStringLiteral("Edit annotation")
                                      : QStringLiteral("Edit annotation \u2014 ") + move_san);
    setMinimumSize(560, 420);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    if (!move_san.isEmpty()) {
        auto* move = new QLabel(QStringLiteral("Move: ") + move_san, this);
        // PlainText shows the SAN literally instead of letting Qt guess at rich text.
        move->setTextFormat(Qt::PlainText);
        QFont bold(QStringLiteral("Segoe UI"), 11);
        bold.setBold(true);
        move->setFont(bold);
        column->addWidget(move);
    }

    column->addWidget(new QLabel(QStringLiteral("Comment:"), this));
    editor_ = new QPlainTextEdit(current_text, this);
    editor_->setFont(QFont(QStringLiteral("Segoe UI"), 11));
    // Stretch 1 gives the editor all the spare height when the dialog grows.
    column->addWidget(editor_, 1);

    auto* group = new QGroupBox(QStringLiteral("NAG symbols (click to toggle)"), this);
    // A font set on a button gives way to the application's style sheet, which draws
    // button texts at 11 pixels: there the plus over equals and the equals over plus
    // read as the plus-minus signs beside them. The grid's own rule keeps its size,
    // in a face that has every symbol, so that none is drawn in a stand-in face.
    QStringList symbols;
    for (const CommonNag& nag : COMMON_NAGS) symbols << QString::fromUtf8(nag.symbol);
    group->setStyleSheet(QStringLiteral("QPushButton { font-family: '%1'; font-size: 12pt; font-weight: bold; }")
                             .arg(family_with_glyphs(QStringLiteral("Segoe UI"), symbols)));
    auto* grid = new QGridLayout(group);
    grid->setSpacing(4);
    int index = 0;
    for (const CommonNag& nag : COMMON_NAGS) {
        auto* button = new QPushButton(QString::fromUtf8(nag.symbol), group);
        button->setCheckable(true);
        button->setChecked(nags.count(nag.number) > 0);
        button->setToolTip(QString::fromUtf8(nag.tooltip));
        button->setMinimumSize(70, 36);
        // Without focus, clicking a toggle leaves keyboard focus where it was, for example in the
        // comment editor.
        button->setFocusPolicy(Qt::NoFocus);
        // Five to a row: index 7 lands in row 1, column 2, so the fifteen buttons fill three rows.
        grid->addWidget(button, index / 5, index % 5);
        buttons_.insert(nag.number, button);
        ++index;
    }
    column->addWidget(group);

    auto* row = new QHBoxLayout;
    clear_ = new QPushButton(QStringLiteral("Clear all NAGs"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    row->addWidget(clear_);
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(ok);
    column->addLayout(row);

    connect(clear_, &QPushButton::clicked, this, [this] {
        // Only unchecks the buttons; nags itself is rebuilt in accept, so Cancel after Clear keeps
        // the opening set.
        for (QPushButton* b : qAsConst(buttons_)) b->setChecked(false);
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected to the override rather than QDialog::accept, so the edits are copied out before
    // the dialog closes.
    connect(ok, &QPushButton::clicked, this, &AnnotationEditorDialog::accept);
}

void AnnotationEditorDialog::accept() {
    // Leading and trailing white space is dropped, so a comment of only blanks becomes empty.
    text = editor_->toPlainText().trimmed();
    // The set is rebuilt from the buttons alone, so an opening NAG outside COMMON_NAGS does not
    // survive an accepted run.
    nags.clear();
    for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it)
        if (it.value()->isChecked()) nags.insert(it.key());
    QDialog::accept();
}
