#pragma once
// The database browser's preview: the board and move tree of one stored game.
// The user steps through it, clicks moves in the tree, plays moves on the board
// and inserts the analysed best move; every change of the tree (a new move, a
// comment or NAG from the notation menu) is written into that game's stored
// PGN at once. Showing a game never writes.
//
// The browser gives it a game to show (its database and id) and lets it leave
// that database when it moves to another one; it reads the shown position
// from board() and locks the inner splitter with its own layout. It emits
// nothing.
#include <QString>
#include <QWidget>

#include <optional>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/game_state.h"
#include "chess_gui/analysis/measurements.h"

class BoardWidget;
class MoveListWidget;
class QLabel;
class QPushButton;
class QSplitter;
class UiPrompts;

namespace analysis {

class DatabasePreviewPane : public QWidget {
    Q_OBJECT
public:
    // Without `prompts` the standard message boxes are used.
    explicit DatabasePreviewPane(QWidget* parent = nullptr, UiPrompts* prompts = nullptr);

    // Shows a game of the database and binds the pane to it; a game without
    // PGN unbinds it, one whose PGN cannot be read, or whose database file is
    // gone, leaves everything as it was but the header's text.
    void show_game(const QString& db_path, GameId id);
    // Unbinds: the pane keeps showing its game and writes nothing until the
    // next game is shown.
    void release();
    // Unbinds for a move to another database. The header spoke of a game, or
    // of a file gone, in the database left: it asks for a game again. The
    // board keeps its position for the searches in the next database.
    void leave_database();
    // Plays the analysed best move of the current position, as a move on the board.
    void insert_engine_best();

    // The header's whole text, however much of it the pane's width shows.
    QString header_text() const;
    // The position on the board (the standard start until a game is shown).
    const chess::Board& board() const;
    // The board above the move list; the browser locks it with its layout.
    QSplitter* splitter() const { return splitter_; }
    // The game whose PGN is written back, if any.
    std::optional<GameId> bound_game() const { return bound_id_; }
    GameState& cursor() { return cursor_; }

    // Widgets, reachable for the browser's tests and screenshots.
    QLabel* header_label = nullptr;
    QPushButton* insert_best_button = nullptr;
    BoardWidget* board_widget = nullptr;
    MoveListWidget* move_list = nullptr;
    QPushButton* start_button = nullptr;
    QPushButton* back_button = nullptr;
    QPushButton* forward_button = nullptr;
    QPushButton* end_button = nullptr;

private:
    void build();
    QWidget* build_board_column();
    QPushButton* step_button(const QString& text, const QString& tip);
    void connect_cursor();
    void on_tree_changed();
    // Names come first in a title, so a long one is shortened at its end.
    void set_header(const QString& text, Qt::TextElideMode mode = Qt::ElideRight);
    void show_database_gone(const std::string& message);
    void write_back();
    UiPrompts& prompts() const;

    GameState cursor_;
    UiPrompts* prompts_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QString bound_path_;
    std::optional<GameId> bound_id_;
    std::optional<Measurement> measurement_;
};

}  // namespace analysis
