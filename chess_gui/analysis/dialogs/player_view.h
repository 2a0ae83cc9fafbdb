#pragma once
// The player browser of one analysis database: a searchable list of players
// and, for the chosen one, ratings, buckets and results over all games and
// over the games that pass a small filter.
#include <QDialog>
#include <QString>

#include <array>
#include <optional>
#include <vector>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/player_figures.h"
#include "chess_gui/ui_prompts.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace analysis {

class PlayerView : public QDialog {
    Q_OBJECT
public:
    explicit PlayerView(const QString& db_path, QWidget* parent = nullptr, UiPrompts& prompts = standard_prompts());

    // Reads the players again and fills the list (search applied).
    void refresh();

    // The widgets tests drive.
    QLineEdit* search_field() const { return search_; }
    QListWidget* player_list() const { return list_; }
    QLineEdit* opponent_field() const { return opponent_; }
    QLineEdit* event_field() const { return event_; }
    QLineEdit* eco_field() const { return eco_; }
    QSpinBox* year_from_box() const { return year_from_; }
    QSpinBox* year_to_box() const { return year_to_; }
    QString heading() const;
    QString summary() const;
    // Column 0 "All", 1 "Selected".
    PlayerColumnTexts column_texts(int column) const;

    void view_games();
    void set_external_elo();
    void clear_filters();

    void done(int result) override;

signals:
    void games_for_player_requested(const QString& name);

private:
    struct ColumnLabels {
        QLabel* opening_knowledge = nullptr;
        QLabel* middle_game = nullptr;
        QLabel* end_game = nullptr;
        QLabel* analytical_skills = nullptr;
        QLabel* final_strength = nullptr;
        QLabel* playing_strength = nullptr;
        std::vector<QLabel*> buckets;
        QLabel* results = nullptr;
        QLabel* games_plies = nullptr;
        QLabel* external_elo = nullptr;  // the All column only
    };

    QWidget* build_left();
    QWidget* build_right();
    void fill_list();
    void select_current();
    void read_statistics();
    void show_column(ColumnLabels& labels, const PlayerColumnTexts& texts);

    QString db_path_;
    UiPrompts& prompts_;
    std::vector<PlayerSummary> players_;
    std::optional<QString> selected_;

    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* summary_ = nullptr;
    QLineEdit* opponent_ = nullptr;
    QLineEdit* event_ = nullptr;
    QLineEdit* eco_ = nullptr;
    QSpinBox* year_from_ = nullptr;
    QSpinBox* year_to_ = nullptr;
    std::array<ColumnLabels, 2> columns_;
    bool closed_ = false;
};

}  // namespace analysis
