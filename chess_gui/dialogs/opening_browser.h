#pragma once
// The window on the opening reference: a searchable tree of the named lines,
// a preview board that steps through the chosen line, what master games
// played from its end, and a way to practise it against the engine.
#include <QDialog>
#include <QStringList>

#include "chess_gui/openings.h"
#include "chesslib/board.h"

#include <optional>
#include <vector>

class BoardWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

class OpeningBrowser : public QDialog {
    Q_OBJECT
public:
    // With a board that has moves, the browser opens on that game's line.
    explicit OpeningBrowser(QWidget* parent = nullptr, const std::optional<chess::Board>& board = std::nullopt);

    // The line the user chose to practise; none when the window was closed.
    std::optional<openings::OpeningLine> practice_line;

    // Fills the tree with these lines (the whole reference, or a search result).
    void fill_tree(const std::vector<openings::OpeningLine>& lines, bool expanded);
    void show_line(const openings::OpeningLine& line);
    // Moves the preview by `plies`, within the line.
    void step(int plies);

    // What is shown (for the owner and tests).
    const std::optional<openings::OpeningLine>& shown_line() const { return shown_; }
    int shown_ply() const { return ply_; }

    QLabel* count_label = nullptr;
    QLineEdit* search_edit = nullptr;
    QTreeWidget* tree = nullptr;
    BoardWidget* preview = nullptr;
    QPushButton* first_button = nullptr;
    QPushButton* back_button = nullptr;
    QPushButton* forward_button = nullptr;
    QPushButton* last_button = nullptr;
    QTextBrowser* detail = nullptr;
    QLabel* hint_label = nullptr;
    QPushButton* practise_button = nullptr;
    QPushButton* close_button = nullptr;

private:
    void search_changed(const QString& text);
    void row_chosen();
    void redraw_preview();
    void reveal_game_line(const chess::Board& board);

    // The records the tree's rows carry, by the index stored in each row.
    std::vector<openings::OpeningLine> row_lines_;
    std::optional<openings::OpeningLine> shown_;
    QStringList moves_;
    int ply_ = 0;
};
