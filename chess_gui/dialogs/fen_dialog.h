#pragma once
// Enters a position as a FEN line, with a validity check and a few preset
// positions.
#include <QDialog>
#include <QString>
#include <optional>

#include "chess_gui/pasted_text.h"  // check_fen

class QLineEdit;
class UiPrompts;

class FenDialog : public QDialog {
    Q_OBJECT
public:
    explicit FenDialog(const std::optional<QString>& current_fen = std::nullopt, QWidget* parent = nullptr,
                       UiPrompts* prompts = nullptr);

    // The field's text without surrounding blanks.
    QString get_fen() const;

    void validate();
    // Closes as accepted only on a valid position.
    void accept() override;

    QLineEdit* fen_edit = nullptr;

private:
    UiPrompts& prompts() const;
    UiPrompts* prompts_ = nullptr;
};
