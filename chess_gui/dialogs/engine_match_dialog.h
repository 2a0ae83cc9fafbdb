#pragma once
// The set-up of a match between two UCI engines: each engine's program and
// settings, the number of games and the time control.
#include <QDialog>
#include <QString>

#include "chess_gui/dialogs/setting_rows.h"
#include "chess_gui/game_records.h"

class QBoxLayout;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class UiPrompts;

class EngineMatchDialog : public QDialog {
    Q_OBJECT
public:
    explicit EngineMatchDialog(const QString& default_engine_path = QString(), QWidget* parent = nullptr,
                               UiPrompts* prompts = nullptr);

    // The engine paths as typed; book and tablebase folders trimmed. No display names.
    MatchSettings get_settings() const;

    struct EngineFields {
        PathRow path;
        QComboBox* style_combo = nullptr;
        QSpinBox* hash_spin = nullptr;
        QSpinBox* threads_spin = nullptr;
        PathRow book;
        PathRow syzygy;
    };
    EngineFields engine1, engine2;
    QSpinBox* games_spin = nullptr;
    TimeControlFields* time_fields = nullptr;
    QPushButton* start_button = nullptr;

private:
    EngineFields build_engine_group(QBoxLayout* row, const QString& title, const QString& default_engine_path);
    void apply_saved_settings();

    UiPrompts* prompts_ = nullptr;
};
