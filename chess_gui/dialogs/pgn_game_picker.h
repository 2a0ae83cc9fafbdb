#pragma once
// Picks one game of an indexed PGN file that holds several.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "chess_gui/game_records.h"

class PgnGameFilter;
class PgnIndexModel;
class QLabel;
class QLineEdit;
class QTableView;

// The indices of the games whose White, Black, event or ECO text holds
// `filter` (blanks around it ignored, case ignored), in file order; every game
// for an empty filter.
QList<int> filter_games(const QList<PgnIndexEntry>& games, const QString& filter);

class PgnGamePicker : public QDialog {
    Q_OBJECT
public:
    static const QStringList COLUMNS;

    explicit PgnGamePicker(const QList<PgnIndexEntry>& games, const QString& file_name = QString(),
                           int current_index = 0, QWidget* parent = nullptr);

    // The chosen game (0-based); the index the picker opened with until a game is opened.
    int selected_index = 0;

    QLabel* heading = nullptr;
    QLineEdit* filter_edit = nullptr;
    QTableView* table = nullptr;  // shows `filtered`
    PgnGameFilter* filtered = nullptr;

    // Takes the game of the current row, if any, and accepts.
    void open_current();

private:
    PgnIndexModel* games_ = nullptr;
};
