#pragma once
// The dialog that sets up a game against the engine, and engine_settings.json,
// the last engine settings it was accepted with (the match and tournament
// dialogs read the file too).
#include <QByteArray>
#include <QDialog>
#include <QString>
#include <optional>

#include "chess_gui/dialogs/setting_rows.h"
#include "chess_gui/game_records.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class UiPrompts;

// The file's four keys; a key is absent when the file lacks it or holds a
// value of the wrong type.
struct EngineSettingsFile {
    std::optional<int> hash_mb;
    std::optional<int> threads;
    std::optional<QString> book_path;
    std::optional<QString> syzygy_path;
};

// The file's exact text: two-space indentation, keys in the order above, every
// character outside ASCII as a \u escape, no line break at the end.
QByteArray engine_settings_json(const EngineSettingsFile& settings);
// Anything but a JSON object (or bytes that are not JSON) reads as no keys.
EngineSettingsFile parse_engine_settings(const QByteArray& bytes);
QString engine_settings_path();
// A missing or unreadable file reads as no keys.
EngineSettingsFile load_engine_settings();
// Written beside the old file and renamed over it; a failure keeps the old file
// and is not reported.
void save_engine_settings(const EngineSettingsFile& settings);

// What the saved settings put into a dialog's engine fields; none where a field
// keeps its own start value. Every set-up dialog reads the file this way.
struct SavedEngineFields {
    std::optional<int> hash_mb;          // a non-zero saved size, raised to at least 256
    std::optional<int> threads;          // a non-zero saved count
    std::optional<QString> book_path;    // trimmed, when not empty
    std::optional<QString> syzygy_path;  // trimmed, when not empty
};
SavedEngineFields saved_engine_fields(const EngineSettingsFile& saved);

class NewGameDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewGameDialog(QWidget* parent = nullptr, UiPrompts* prompts = nullptr);

    // "Random" draws the colour anew on every call.
    NewGameSettings get_settings() const;

    // Saves the engine settings, then closes as accepted.
    void accept() override;

    QRadioButton* white_button = nullptr;
    QRadioButton* black_button = nullptr;
    QRadioButton* random_button = nullptr;
    QComboBox* level_combo = nullptr;
    TimeControlFields* time_fields = nullptr;
    QComboBox* style_combo = nullptr;
    QSpinBox* hash_spin = nullptr;
    QSpinBox* threads_spin = nullptr;
    QLineEdit* book_edit = nullptr;
    QLineEdit* syzygy_edit = nullptr;
    QPushButton* book_browse = nullptr;
    QPushButton* syzygy_browse = nullptr;
    QPushButton* start_button = nullptr;

private:
    void apply_saved_settings();

    UiPrompts* prompts_ = nullptr;
};
