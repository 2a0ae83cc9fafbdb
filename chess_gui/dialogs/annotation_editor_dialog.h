#pragma once
// The modal editor of one move's comment and NAG set. The caller reads `text`
// and `nags` after an accepted run and stores them itself.
#include <QDialog>
#include <QMap>

#include "chess_gui/game_records.h"

#include <optional>

class QPlainTextEdit;
class QPushButton;

struct CommonNag {
    int number;
    const char* symbol;
    const char* tooltip;
};
// The NAGs the editor offers, in button order (five to a row).
extern const CommonNag COMMON_NAGS[15];

class AnnotationEditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit AnnotationEditorDialog(const QString& move_san = QString(), const QString& current_text = QString(),
                                    const std::optional<NagSet>& current_nags = std::nullopt,
                                    QWidget* parent = nullptr);

    // The opening values until the dialog is accepted, then the edited ones.
    QString text;
    NagSet nags;

    QPlainTextEdit* editor() const { return editor_; }
    QPushButton* nag_button(int number) const { return buttons_.value(number); }
    QPushButton* clear_button() const { return clear_; }

public slots:
    void accept() override;

private:
    QPlainTextEdit* editor_;
    QMap<int, QPushButton*> buttons_;
    QPushButton* clear_;
};
