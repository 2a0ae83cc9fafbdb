#pragma once
// The set-up of a round-robin tournament: participants added one by one, each
// with the engine settings it was added with, the games per pairing and the
// time control.
#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

#include "chess_gui/dialogs/setting_rows.h"
#include "chess_gui/game_records.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class UiPrompts;

// A participant from the add row's values: the path and the folders trimmed, the
// name trimmed or else the program's file name without its extension and the
// style in brackets. None for an empty path.
std::optional<TournamentParticipant> make_participant(const QString& path, const QString& style,
                                                      const QString& name, int hash_mb, int threads,
                                                      const QString& book_path, const QString& syzygy_path);
// The participant list's entry: the name, an em dash between two blanks each side, the path.
QString participant_entry_text(const TournamentParticipant& participant);
// The line under the settings: the pairings and games the tournament will play,
// or how many participants are still missing.
QString tournament_summary(int participants, int games_per_pairing);

class TournamentDialog : public QDialog {
    Q_OBJECT
public:
    explicit TournamentDialog(const QString& default_engine_path = QString(), QWidget* parent = nullptr,
                              UiPrompts* prompts = nullptr);

    TournamentSettings get_settings() const;
    // Refuses with a warning, and stays open, while fewer than two take part.
    void accept() override;

    void add_participant();
    void remove_selected();

    QLineEdit* path_edit = nullptr;
    QPushButton* browse_button = nullptr;
    QComboBox* style_combo = nullptr;
    QLineEdit* name_edit = nullptr;
    QPushButton* add_button = nullptr;
    QSpinBox* hash_spin = nullptr;
    QSpinBox* threads_spin = nullptr;
    QLineEdit* book_edit = nullptr;
    QLineEdit* syzygy_edit = nullptr;
    QListWidget* participant_list = nullptr;
    QPushButton* remove_button = nullptr;
    QSpinBox* games_spin = nullptr;
    TimeControlFields* time_fields = nullptr;
    QLabel* summary_label = nullptr;
    QPushButton* start_button = nullptr;

private:
    void update_summary();
    UiPrompts& prompts() const;

    QList<TournamentParticipant> participants_;  // in the list's order
    UiPrompts* prompts_ = nullptr;
};
