#pragma once
// A read-only, sortable table of one stored game's analysed plies, for copying
// into a spreadsheet or exporting as CSV.
#include <QDialog>
#include <QString>

#include <vector>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/measurements.h"
#include "chess_gui/ui_prompts.h"

class QLabel;
class QTableWidget;

namespace analysis {

class MovesView : public QDialog {
    Q_OBJECT
public:
    MovesView(const QString& db_path, GameId game_id, QWidget* parent = nullptr,
              UiPrompts& prompts = standard_prompts());

    // Reads the game. On failure, or for a game without analysed plies, the
    // reason has been shown and the dialog must not be shown: false.
    bool load();

    // The TSV text of the selected rows (on-screen order), or of every row.
    QString selection_text() const;
    void copy_selection();
    void export_csv();

    QTableWidget* table() const { return table_; }
    QString header_line() const;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill_table();

    QString db_path_;
    GameId game_id_;
    UiPrompts& prompts_;
    std::vector<PlyMeasurement> plies_;
    QLabel* header_ = nullptr;
    QTableWidget* table_ = nullptr;
    bool closed_ = false;
};

}  // namespace analysis
