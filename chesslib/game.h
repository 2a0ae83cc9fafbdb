// The game tree shared by the controller, the notation panel and the analysis windows.
//
// A Game is the root node of a tree of GameNodes. Each node below the root holds the move
// that leads to it, a comment after the move, a starting comment and starting NAGs (written
// before the move, used at the start of a variation) and NAGs. The root's comment and NAGs are
// those that stand before the game's first move. A node's first child is its main continuation;
// the others are variations. Nodes own their children; a node's address stays valid until the
// node itself is removed.
#pragma once

#include "chesslib/board.h"
#include "chesslib/types.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace chess {

// Ordered PGN tag pairs. Names are unique; set() keeps a name's position. A
// game with many tags also keeps a hashed index of its names, so reading a
// hostile header of any length takes linear time.
class Headers {
public:
    // The seven-tag roster in its order.
    static const std::vector<std::string>& roster();

    std::optional<std::string> get(std::string_view name) const;
    // The value, or `fallback` when the tag is absent.
    std::string value(std::string_view name, std::string_view fallback = "") const;
    bool contains(std::string_view name) const;
    void set(std::string_view name, std::string_view value);
    bool remove(std::string_view name);
    // Adds the roster tags that are missing with "?", "????.??.??" for Date, "*" for Result.
    void fill_roster();
    const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    friend bool operator==(const Headers& a, const Headers& b) { return a.items_ == b.items_; }

private:
    // Position of `name` in items_, or npos.
    std::size_t find(std::string_view name) const;
    void rebuild_index();

    std::vector<std::pair<std::string, std::string>> items_;
    // Name -> position in items_; empty while a plain scan is as quick.
    std::unordered_map<std::string, std::size_t> index_;
};

class Game;

class GameNode {
public:
    GameNode(const GameNode&) = delete;
    GameNode& operator=(const GameNode&) = delete;
    // Frees the subtree without recursion, so that however long a line is, it cannot exhaust
    // the stack.
    virtual ~GameNode();

    GameNode* parent() const { return parent_; }
    // The move that leads here (the null move at the root).
    const Move& move() const { return move_; }
    const std::vector<std::unique_ptr<GameNode>>& variations() const { return children_; }
    // The first continuation, or nullptr at the end of a line.
    GameNode* next() const { return children_.empty() ? nullptr : children_.front().get(); }
    // The child reached by `move`, or nullptr.
    GameNode* variation(const Move& move) const;
    bool has_variation(const Move& move) const { return variation(move) != nullptr; }

    // Appends a child for `move` (last in order) and returns it. The move is not checked:
    // add only moves legal in board(). Use add_main_variation to put it first.
    GameNode* add_variation(const Move& move, std::string comment = {}, std::set<int> nags = {});
    GameNode* add_main_variation(const Move& move, std::string comment = {});
    // Removes a direct child with its subtree. Returns false if `child` is not a child here.
    bool remove_variation(const GameNode* child);
    // Makes the child the first continuation (the others keep their order).
    bool promote_to_main(const GameNode* child);
    // Moves the child one place up / down among its siblings.
    bool promote(const GameNode* child);
    bool demote(const GameNode* child);

    std::string comment;
    std::string starting_comment;
    std::set<int> starting_nags;
    std::set<int> nags;

    // The position after this node's move: the game's start board plus the path's moves.
    Board board() const;
    // SAN of this node's move in its parent's position ("" at the root).
    std::string san() const;
    // Half-moves from the game's start position (0 at the root).
    int ply() const;
    // True when every node from the root to here is a first continuation.
    bool is_mainline() const;
    // True when this node is the first continuation of its parent (or the root).
    bool is_main_variation() const;
    // The last node of the line that follows first continuations from here.
    GameNode* end();
    const GameNode* end() const;
    Game* game();
    const Game* game() const;
    // Moves from the game's start position to here.
    std::vector<Move> path_moves() const;

protected:
    GameNode() = default;

private:
    friend class Game;
    GameNode* parent_ = nullptr;
    Move move_;
    std::vector<std::unique_ptr<GameNode>> children_;
};

class Game : public GameNode {
public:
    // An empty game from the standard start with the roster tags at their defaults.
    Game();
    // Deep copies.
    Game(const Game& other);
    Game& operator=(const Game& other);
    Game(Game&& other) noexcept;
    Game& operator=(Game&& other) noexcept;

    // A game from a board's root and move stack (each move becomes a main-line node).
    static Game from_board(const Board& board);

    Headers headers;
    // Problems met while reading the game from PGN (empty when it read cleanly); which of them
    // skipped text, so that a written copy lacks it, pgn::first_skipped_text tells.
    std::vector<std::string> errors;

    // The position the game starts from.
    const Board& start_board() const { return start_; }
    // Starts the game from `board`'s current position (its stack is dropped). Writes the
    // "SetUp" "1" and "FEN" tags, or removes them for the standard start.
    void setup(const Board& board);

    // The main-line moves from the start.
    std::vector<Move> mainline_moves() const;
    // Main-line nodes from the first move to the end.
    std::vector<GameNode*> mainline();

private:
    void copy_from(const Game& other);
    void adopt_children();
    Board start_;
};

} // namespace chess
