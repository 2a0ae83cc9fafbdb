#pragma once
// The rows the game set-up dialogs share: the time-control block (mode, preset,
// time, increment, time per move) and a path field with its chooser button.
#include <QObject>
#include <QString>

class QBoxLayout;
class QComboBox;
class QDialog;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;
class UiPrompts;

// The times a dialog hands on: a clock (base and increment) or a fixed time per move.
struct TimeControlChoice {
    qint64 time_base_ms = 0;
    qint64 time_inc_ms = 0;
    qint64 movetime_ms = 0;
};

// Puts the chosen times into a dialog's result (any settings record with the three times).
template <class Settings>
void put_times(Settings& settings, const TimeControlChoice& times) {
    settings.time_base_ms = times.time_base_ms;
    settings.time_inc_ms = times.time_inc_ms;
    settings.movetime_ms = times.movetime_ms;
}

// Adds its rows to `form` and opens on the first preset in clock mode.
class TimeControlFields : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString preset_label;  // the preset row's label
        int min_minutes = 0;   // the Time field's lowest value; a preset below it shows it
        QString zero_text;     // what the Time field shows for 0 (empty: the number)
    };
    TimeControlFields(QFormLayout* form, QWidget* parent, const Options& options);

    // Clock mode gives minutes and seconds as milliseconds and no move time;
    // fixed time gives the move time and zero clocks.
    TimeControlChoice choice() const;

    QComboBox* mode_combo = nullptr;
    QComboBox* preset_combo = nullptr;
    QSpinBox* time_spin = nullptr;
    QSpinBox* increment_spin = nullptr;
    QComboBox* movetime_combo = nullptr;

private:
    void apply_preset(int index);
    void apply_mode(int index);

    QFormLayout* form_;
};

// What a path field's chooser button asks for.
enum class PathChooser { EngineProgram, OpeningBook, TablebaseFolder };

// A text field, its chooser button and, when asked for, an "X" that empties it.
// A cancelled chooser leaves the field as it was.
struct PathRow {
    QHBoxLayout* layout = nullptr;
    QLineEdit* edit = nullptr;
    QPushButton* browse = nullptr;
    QPushButton* clear = nullptr;  // none unless asked for
};
// `prompts` answers the chooser (Qt's own dialogs when none).
PathRow make_path_row(QWidget* parent, PathChooser chooser, const QString& browse_text, const QString& placeholder,
                      bool with_clear, UiPrompts* prompts);

// The engine rows of the new-game and match dialogs.
// "PeSTO (default)" and "Linear (champion-derived)", the first chosen.
QComboBox* make_style_combo(QWidget* parent);
// The style the list's entry stands for: "PeSTO" or "Linear".
QString chosen_style(const QComboBox* combo);
// 0..8192 MB, 0 shown as "Auto", 256 at first.
QSpinBox* make_hash_spin(QWidget* parent);
// 0 up to the processor cores, 0 shown as "Auto" and chosen.
QSpinBox* make_threads_spin(QWidget* parent);
// The thread counts the dialogs offer go up to the processor cores (1 when unknown).
int max_engine_threads();

// The closing row: a stretch, "Cancel" (rejects) and the start button (the
// default, bold), returned for the caller to connect.
QPushButton* add_start_buttons(QBoxLayout* column, QDialog* dialog, const QString& start_text);
