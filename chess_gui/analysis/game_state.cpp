/*
 * Keeps one game tree and its cursor, and tells listeners of every change. A change to the tree
 * emits tree_changed before the cursor is announced, so receivers drop stale node pointers before
 * the new node reaches them. Cursor moves all go through goto_node, which asserts that the node
 * belongs to the current tree.
 */
#include "chess_gui/analysis/game_state.h"

#include <cassert>

#include "chess_gui/analysis/text_trim.h"
#include "chesslib/pgn.h"

namespace analysis {

namespace {

// Walks up the parent links; returns true when subtree_root is the node itself or one of its
// ancestors, and false for nullptr.
bool is_in_subtree(const chess::GameNode* node, const chess::GameNode* subtree_root) {
    for (; node; node = node->parent())
        if (node == subtree_root) return true;
    return false;
}

}  // namespace

GameState::GameState(QObject* parent)
    : QObject(parent), game_(std::make_shared<chess::Game>()), cursor_(game_.get()) {
    register_game_record_types();
}

GameState::~GameState() = default;

void GameState::set_game(std::unique_ptr<chess::Game> game, chess::GameNode* node) {
    // game_ is never null after this: a null game is replaced by an empty one.
    if (!game) game = std::make_unique<chess::Game>();
    game_ = std::move(game);
    cursor_ = node ? node : game_->end();
    assert(holds(cursor_));
    emit tree_changed(game_.get());
    announce();
}

void GameState::reset_to_starting_position() { set_game(std::make_unique<chess::Game>()); }

void GameState::goto_node(chess::GameNode* node) {
    if (!node) return;
    assert(holds(node));
    cursor_ = node;
    announce();
}

void GameState::step_back() {
    // At the root there is no parent, so nothing is emitted.
    if (cursor_->parent()) goto_node(cursor_->parent());
}

void GameState::step_forward() {
    if (cursor_->next()) goto_node(cursor_->next());
}

void GameState::goto_start() { goto_node(game_.get()); }

// At a node with no continuation, end() is the cursor itself, and it is still announced.
void GameState::goto_end() { goto_node(cursor_->end()); }

chess::GameNode* GameState::play_move(const chess::Move& move) {
    // An existing continuation is reused, so playing the same move twice adds no duplicate node
    // and emits no tree_changed.
    if (chess::GameNode* existing = cursor_->variation(move)) {
        goto_node(existing);
        return existing;
    }
    // A node below an illegal move would hold an impossible position.
    if (!cursor_->board().is_legal(move)) return nullptr;
    cursor_ = cursor_->add_variation(move);
    emit tree_changed(game_.get());
    announce();
    return cursor_;
}

void GameState::delete_variation(chess::GameNode* node) {
    if (!node || !node->parent()) return;
    chess::GameNode* parent = node->parent();
    // Decided before the subtree is freed: afterwards the cursor may dangle.
    const bool cursor_inside = is_in_subtree(cursor_, node);
    // If the parent refuses the removal, the cursor and the tree stay as they were and nothing is
    // emitted.
    if (!parent->remove_variation(node)) return;
    if (cursor_inside) cursor_ = parent;
    emit tree_changed(game_.get());
    announce();
}

void GameState::promote_variation(chess::GameNode* node) {
    if (!node || !node->parent()) return;
    // The cursor does not move, so only tree_changed is emitted.
    if (!node->parent()->promote_to_main(node)) return;
    emit tree_changed(game_.get());
}

std::string GameState::to_pgn() const { return std::string(trimmed(chess::pgn::write(*game_))); }

void GameState::announce() {
    emit position_changed(cursor_->board());
    emit current_node_changed(cursor_);
}

bool GameState::holds(const chess::GameNode* node) const { return is_in_subtree(node, game_.get()); }

}  // namespace analysis
