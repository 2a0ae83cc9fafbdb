// The PGN reader's game builder: replays a game's tokens on boards, counts what a reading
// replays, and builds the game's tree. Internal to the library.
#pragma once

#include "chesslib/game.h"
#include "chesslib/pgn.h"

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace chess::pgn::internal {

// Replays a game's tokens, and builds its tree when given a game.
class GameBuilder {
public:
    GameBuilder(Game* game, bool replay) : game_(game), replay_(replay || game) {}

    // A copy that replays on from the same point without touching the tree. Its first error is
    // the first one it meets.
    GameBuilder trial() const;

    const MoveCounts& counts() const { return counts_; }
    // The line being read cannot go on: a move of it failed (or the start position did).
    bool line_broken() const { return skipping(); }
    // The board of the main line once movetext has begun, when no error has come and no
    // variation is open: what is replayed from there depends only on it and the text (nullptr
    // otherwise).
    const Board* plain_board() const;
    // The position the line being read goes on from (nullptr before the moves or without replay).
    const Board* board() const { return replay_ && !boards_.empty() ? &boards_.back() : nullptr; }
    // Counts what a reading from plain_board() replayed as though this builder had replayed it.
    void add_reading(const MoveCounts& read);

    // An error among the moves (or the start position): it counts against the reading.
    void error(const std::string& what);
    // A damage of the game's header: recorded, but no move of the game is the worse for it.
    void header_error(const std::string& what);
    // A damage among the moves that stops none of them ("unmatched '('"): recorded and counted.
    void damage(const std::string& what);
    void start_movetext(const Headers& headers);
    void move(std::string_view text);
    // The move `text` stands under the number `number`, not the line's next: it is not played, and
    // the rest of the line is skipped as after an illegal move (`why` says how the number is wrong).
    void out_of_turn(std::string_view number, std::string_view text, const std::string& why);
    void comment(std::string text, bool unterminated);
    // NAG `n`, or `n_after_check` (when not 0) should the move it follows give check. Before the
    // game's first move it is the root's, before a variation's first move that move's starting NAG.
    void nag(int n, int n_after_check = 0);
    void open();
    void close();
    void finish();

private:
    static constexpr int MAX_NESTING = 100;

    struct Level {
        GameNode* node;
        int ply;
    };

    int depth() const { return static_cast<int>(stack_.size()); }
    bool skipping() const { return broken_ || too_deep_ > 0 || (skip_from_ >= 0 && depth() >= skip_from_); }

    static void append(std::string& to, const std::string& text);

    // A variation takes back one move of the board it leaves, and variations nest at most
    // MAX_NESTING deep, so a board needs no more of its moves than that. Keeping no more keeps a
    // trial's copy of the boards small however long the game.
    static constexpr std::size_t KEPT_MOVES = MAX_NESTING + 1;
    static Board with_last_moves(Board board, std::size_t keep);

    // "12... Qxh7: illegal move"
    static std::string describe(const Board& board, std::string_view text, const std::string& why);

    Game* game_;
    bool replay_;
    GameNode* node_ = nullptr;
    int ply_ = 0; // of node_, from the game's start
    std::vector<Level> stack_;
    std::vector<Board> boards_;
    // What stands at a variation's start before its first move, kept for that move's node.
    std::string pending_starting_;
    std::set<int> pending_starting_nags_;
    bool at_variation_start_ = false;
    bool broken_ = false;
    int skip_from_ = -1;
    int too_deep_ = 0;
    MoveCounts counts_;
};

} // namespace chess::pgn::internal
