/*
 * Turns the parser's events (the movetext start, moves, comments, NAGs, variation open and close,
 * and finish) into a replay on a stack of boards, one per open variation. Plies, main-line plies,
 * errors and damages are counted in counts_. When game_ is set, the builder also grows the game's
 * tree of nodes and records error messages; trial() copies the builder without a game, so a trial
 * only counts. After a bad move, skip_from_ holds the depth from which events are ignored until a
 * ')' closes that level.
 */
#include "chesslib/pgn_game_builder.h"

#include "chesslib/pgn.h"
#include "chesslib/text_utils.h"

#include <optional>

namespace chess::pgn::internal {

using detail::excerpt;

GameBuilder GameBuilder::trial() const {
    GameBuilder copy = *this;
    // With no game, nothing is built and error messages are dropped. Pending comments and NAGs
    // belong to the real game and are cleared, and plies_at_first_error of -1 means "no error
    // yet", so the trial notes its own first error.
    copy.game_ = nullptr;
    copy.pending_starting_.clear();
    copy.pending_starting_nags_.clear();
    copy.counts_.plies_at_first_error = -1;
    return copy;
}

const Board* GameBuilder::plain_board() const {
    // A board is plain when the builder is replaying without building, has no error, no open
    // variation and no skip. The board returned is the main line's current board.
    if (!replay_ || game_ || boards_.empty() || counts_.errors != 0 || !stack_.empty() || skipping()) return nullptr;
    return &boards_.back();
}

void GameBuilder::add_reading(const MoveCounts& read) {
    // The added reading's first error is shifted by the plies already counted. For example, 10
    // plies plus a first error at ply 3 of the reading gives 13. This is done only when no earlier
    // error was noted.
    if (counts_.plies_at_first_error < 0 && read.plies_at_first_error >= 0)
        counts_.plies_at_first_error = counts_.plies + read.plies_at_first_error;
    counts_.errors += read.errors;
    counts_.damages += read.damages;
    counts_.plies += read.plies;
    counts_.main_plies += read.main_plies;
}

void GameBuilder::error(const std::string& what) {
    // Only the first error sets the ply count; later errors keep it.
    if (counts_.plies_at_first_error < 0) counts_.plies_at_first_error = counts_.plies;
    ++counts_.errors;
    if (game_) game_->errors.push_back(what);
}

void GameBuilder::header_error(const std::string& what) {
    // Header errors are recorded as messages but counted nowhere.
    if (game_) game_->errors.push_back(what);
}

void GameBuilder::damage(const std::string& what) {
    // Damages are counted apart from errors and do not set plies_at_first_error.
    ++counts_.damages;
    if (game_) game_->errors.push_back(what);
}

void GameBuilder::start_movetext(const Headers& headers) {
    if (!replay_) return;
    std::string why;
    std::optional<Board> start = tagged_start(headers, &why);
    // When the tags give no usable start, the error is recorded, broken_ is set, and a default
    // Board stands in so the moves can still be replayed and counted.
    if (!start) {
        error(why);
        broken_ = true;
        start = Board();
    }
    if (game_) {
        game_->setup(*start);
        game_->headers = headers; // kept verbatim, FEN text included
        node_ = game_;
    }
    boards_.assign(1, *start);
    ply_ = 0;
}

void GameBuilder::out_of_turn(std::string_view number, std::string_view text, const std::string& why) {
    if (!replay_ || skipping()) return;
    // The message is built only when building; trials pass an empty string. Every later event at
    // this depth or deeper is skipped.
    error(game_ ? std::string(number) + " " + excerpt(text) + ": " + why : std::string());
    skip_from_ = depth();
}

void GameBuilder::move(std::string_view text) {
    if (!replay_ || skipping()) return;
    Board& board = boards_.back();
    std::string why;
    auto m = board.parse_san(text, &why);
    if (!m) {
        error(game_ ? describe(board, text, why) : std::string());
        skip_from_ = depth();
        return;
    }
    if (game_) {
        node_ = node_->add_variation(*m);
        // Comments and NAGs met at a variation's start wait for its first move and are attached to
        // it.
        if (!pending_starting_.empty()) {
            node_->starting_comment = std::move(pending_starting_);
            pending_starting_.clear();
        }
        if (!pending_starting_nags_.empty()) {
            node_->starting_nags = std::move(pending_starting_nags_);
            pending_starting_nags_.clear();
        }
    }
    at_variation_start_ = false;
    board.push_unchecked(*m);
    // Once the move history reaches twice KEPT_MOVES, the board is rebuilt from its FEN with only
    // the last KEPT_MOVES moves. This bounds the history a long game keeps.
    if (board.move_stack().size() >= 2 * KEPT_MOVES) board = with_last_moves(board, KEPT_MOVES);
    ++ply_;
    ++counts_.plies;
    if (depth() == 0) ++counts_.main_plies;
}

void GameBuilder::comment(std::string text, bool unterminated) {
    if (!replay_) return;
    // An unterminated comment counts as an error even in a trial; its text is still kept when
    // building.
    if (unterminated) error("unterminated comment");
    if (!game_ || skipping() || text.empty()) return;
    if (at_variation_start_) append(pending_starting_, text);
    else append(node_->comment, text);
}

void GameBuilder::nag(int n, int n_after_check) {
    if (!game_ || skipping()) return;
    // With no move before it, a NAG follows no check mark.
    if (at_variation_start_) pending_starting_nags_.insert(n);
    else if (node_ == game_) game_->nags.insert(n);
    else node_->nags.insert(n_after_check && boards_.back().is_check() ? n_after_check : n);
}

void GameBuilder::open() {
    if (!replay_) return;
    // Each level holds a board; past any depth real files use, nesting is only counted.
    if (too_deep_ > 0 || depth() >= MAX_NESTING) {
        if (too_deep_++ == 0) error("variations nested too deeply");
        return;
    }
    // The saved level and board are pushed even when skipping, so the matching close() always has
    // something to pop.
    stack_.push_back({node_, ply_});
    boards_.push_back(boards_.back());
    if (skipping()) return;
    if (ply_ == 0) { // a variation before any move has nothing to replace
        error("variation before the first move");
        skip_from_ = depth();
        return;
    }
    // A variation replaces the last move: its board, node and ply step back one move.
    boards_.back().pop();
    if (game_) node_ = node_->parent();
    --ply_;
    at_variation_start_ = true;
    pending_starting_.clear();
    pending_starting_nags_.clear();
}

void GameBuilder::close() {
    if (!replay_) return;
    if (too_deep_ > 0) {
        --too_deep_;
        return;
    }
    if (stack_.empty()) {
        error("unmatched ')'");
        return;
    }
    // A skip ends when the ')' closes the level where it began, or a shallower one.
    if (skip_from_ >= 0 && depth() <= skip_from_) skip_from_ = -1;
    node_ = stack_.back().node;
    ply_ = stack_.back().ply;
    stack_.pop_back();
    boards_.pop_back();
    at_variation_start_ = false;
    // Comments and NAGs still waiting when a variation closes without a move are dropped.
    pending_starting_.clear();
    pending_starting_nags_.clear();
}

void GameBuilder::finish() {
    if (replay_ && !stack_.empty()) error("unterminated variation");
}

void GameBuilder::append(std::string& to, const std::string& text) {
    if (!to.empty()) to += ' ';
    to += text;
}

Board GameBuilder::with_last_moves(Board board, std::size_t keep) {
    std::vector<Move> last;
    while (last.size() < keep) last.push_back(board.pop());
    std::optional<Board> kept = Board::from_fen(board.fen());
    if (!kept) return board;
    for (auto m = last.rbegin(); m != last.rend(); ++m) kept->push_unchecked(*m);
    return *kept;
}

std::string GameBuilder::describe(const Board& board, std::string_view text, const std::string& why) {
    // For example, Black to move at move 12 gives "12... " followed by an excerpt of the move text
    // and the reason.
    std::string number = std::to_string(board.fullmove_number()) + (board.turn() == Color::White ? "." : "...");
    return number + " " + excerpt(text) + ": " + why;
}

} // namespace chess::pgn::internal
