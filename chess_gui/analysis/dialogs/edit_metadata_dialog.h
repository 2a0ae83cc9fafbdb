#pragma once
// Edits the eight header fields of one stored game (players, date, event,
// site, ECO code, opening, result) and leaves its analysis alone.
//
// The caller checks load() before exec(): a game that cannot be read shows
// "Load failed" and the dialog must not open. It ends accepted once the fields
// are saved; a failed save keeps it open, Cancel writes nothing.
#include <QDialog>
#include <QString>

#include "chess_gui/analysis/database.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class UiPrompts;

namespace analysis {

class EditMetadataDialog : public QDialog {
    Q_OBJECT
public:
    // Without `prompts` the standard message boxes are used.
    EditMetadataDialog(const QString& db_path, GameId game_id, QWidget* parent = nullptr,
                       UiPrompts* prompts = nullptr);

    // Fills the fields from the stored game; false after a "Load failed" box.
    bool load();
    // Stores the fields and accepts; after a failure ("Save failed") stays open.
    void save();

    // Widgets, reachable for tests and screenshots.
    QLineEdit* white_edit = nullptr;
    QLineEdit* black_edit = nullptr;
    QLineEdit* date_edit = nullptr;
    QLineEdit* event_edit = nullptr;
    QLineEdit* site_edit = nullptr;
    QLineEdit* eco_edit = nullptr;
    QLineEdit* opening_edit = nullptr;
    QComboBox* result_combo = nullptr;
    QPushButton* cancel_button = nullptr;
    QPushButton* save_button = nullptr;

private:
    void build();
    UiPrompts& prompts() const;

    QString db_path_;
    GameId game_id_;
    UiPrompts* prompts_ = nullptr;
};

}  // namespace analysis
