#pragma once
// Enters a position as a FEN line, with a validity check and a few preset
// positions.
#include <QDialog>
#include <QString>
#include <optional>

class QLineEdit;
class UiPrompts;

// What the rules library makes of a FEN text.
struct FenCheck {
    enum class Kind { Valid, Illegal, Unreadable };
    Kind kind = Kind::Unreadable;
    QString detail;  // the position's status when illegal, the reader's reason when unreadable
};
FenCheck check_fen(const QString& text);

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
