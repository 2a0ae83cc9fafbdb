#pragma once
// One game tree (moves, variations, comments, NAGs) and a cursor on one of its
// nodes, for a board and a notation panel that follow it by signals. Lives on
// the GUI thread.
//
// "Announcing" the cursor emits position_changed, then current_node_changed.
// Node pointers stay valid until their node is deleted or the tree replaced;
// receivers drop the ones they keep on tree_changed.
#include <QObject>
#include <memory>
#include <string>

#include "chess_gui/game_records.h"
#include "chesslib/game.h"

namespace analysis {

class GameState : public QObject {
    Q_OBJECT
public:
    // An empty game from the standard start, the cursor on its root; emits nothing.
    explicit GameState(QObject* parent = nullptr);
    ~GameState() override;

    // Takes the tree; the cursor goes to `node` (a node of that tree), or to the
    // end of the main line.
    void set_game(std::unique_ptr<chess::Game> game, chess::GameNode* node = nullptr);
    void reset_to_starting_position();

    chess::Game& game() { return *game_; }
    const chess::Game& game() const { return *game_; }
    // The tree itself, for a view that keeps it (the notation panel): it stays
    // alive while the view holds it, even after set_game replaced it here.
    std::shared_ptr<chess::Game> shared_game() const { return game_; }
    chess::GameNode* current_node() const { return cursor_; }
    chess::Board current_board() const { return cursor_->board(); }

    // Moves the cursor to a node of this tree; nothing for nullptr.
    void goto_node(chess::GameNode* node);
    // These two emit nothing when there is nowhere to go.
    void step_back();
    void step_forward();
    // These two announce the cursor even when it stays.
    void goto_start();
    // The end of the line that follows first continuations from the cursor.
    void goto_end();

    // The node the move leads to from the cursor: an existing continuation, or a
    // new one added after the others. An illegal move changes nothing and gives
    // nullptr.
    chess::GameNode* play_move(const chess::Move& move);
    // Removes the node with everything below it; a cursor inside moves to its parent.
    void delete_variation(chess::GameNode* node);
    // Makes the node its parent's first continuation.
    void promote_variation(chess::GameNode* node);

    // The whole tree as PGN text, trimmed.
    std::string to_pgn() const;

signals:
    void position_changed(chess::Board board);
    void tree_changed(chess::Game* game);
    void current_node_changed(chess::GameNode* node);

private:
    void announce();
    bool holds(const chess::GameNode* node) const;

    std::shared_ptr<chess::Game> game_;
    chess::GameNode* cursor_;
};

}  // namespace analysis
