// The PGN reader's parser: reads one game's text, tags and movetext. Where a "{" comment that
// reaches a line opening a tag pair ends, the comment weighing decides (pgn_comment_weighing.h).
// Internal to the library.
#pragma once

#include "chesslib/pgn.h"
#include "chesslib/pgn_comment_weighing.h"
#include "chesslib/pgn_game_builder.h"
#include "chesslib/pgn_lexer.h"
#include "chesslib/pgn_paragraphs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chess::pgn::internal {

struct ParseResult {
    bool found = false;
    std::uint64_t offset = 0; // first token of the game
    std::uint64_t end = 0;    // where the next game's search starts
    std::optional<std::uint64_t> result_offset; // the result token that ended the movetext
    std::string_view result_text;
};

// The next game from `pos`; stray text between games that holds no tag, move or result is
// passed over. With `game` the whole game is built into it, else only its tags are read (and
// moves replayed where a comment needs deciding). `spans`, when given, gets the game's tag pairs.
ParseResult parse_one(std::string_view text, std::uint64_t pos, TextMemo& memo, Headers& headers, Game* game,
                      std::vector<TagSpan>* spans = nullptr);

// How much of a game the parser makes.
enum class Build {
    Tags,  // its tags; the moves are lexed, not replayed (the index's fast path)
    Moves, // its moves replayed and counted, without a tree (replays and trial readings)
    Tree,  // the whole game
};

// Reads one stretch of text: a game, or text that holds none. A game is its tags (a blank line
// or a comment among them ends nothing; a second Event tag begins the next game), then movetext
// up to a result outside variations, a tag pair, or the end of the text. A "{" comment that
// reaches a line opening a tag pair before its "}" is left to CommentWeighing, whose trials are
// parsers of this kind too.
class GameParser {
public:
    GameParser(std::string_view text, std::uint64_t pos, Build build, Game* game, std::vector<TagSpan>* spans,
               TextMemo& memo);

    ParseResult run();
    // The index's fast path cannot tell this game's end without replaying its moves.
    bool needs_replay() const { return needs_replay_; }
    Headers take_headers() { return std::move(headers_); }

private:
    friend class CommentWeighing;

    // A comment before the moves: the game's first comment, unless tags come after it first.
    struct EarlyComment {
        std::string text;
        bool unterminated;
    };

    // Tags.
    bool begins_next_game(const Token& t) const;
    void tag(const Token& t);
    static bool plain_name(std::string_view name);
    bool line_ends_at(std::uint64_t at) const;
    bool pass_over_comment_tail(const Token& t);
    void take_result_from_marker();
    // Where a game begins and ends.
    bool between_games() const { return !substantive_ && !seen_tag_ && !movetext_ && depth_ == 0; }
    void look_for_game();
    void begin_movetext();
    bool next_game_begins(const Token& t);
    // Moves.
    bool restarts(const Token& t, const Lexer& lx) const;
    bool out_of_turn(const Token& t);
    bool moves_go_on_below(std::uint64_t at) const;
    bool ends_before_words(const Token& t) const;
    bool restarts_below_prose(std::uint64_t at, const Board& board) const;
    bool read_prose(const Token& t);
    bool prose_goes_on(const ProseStretch& prose, bool line_of_prose) const;
    bool opens_nothing(const Token& t);
    Token token_at(std::uint64_t pos) const;

    // r_.offset before the game's first token is read.
    static constexpr std::uint64_t NOT_BEGUN = std::string_view::npos;

    std::string_view text_;
    Lexer lx_;
    Build build_;
    GameBuilder builder_;
    std::vector<TagSpan>* spans_;
    TextMemo* memo_;
    Headers headers_;
    std::vector<EarlyComment> early_;
    std::vector<std::string> tag_errors_;
    ParseResult r_;
    bool seen_tag_ = false, seen_event_ = false, movetext_ = false;
    bool kept_tag_ = false; // a tag of this game's header was read and kept
    bool substantive_ = false; // a game begins here: its header, or text that opens one
    bool first_word_ = true;   // no move of the main line read yet
    bool needs_replay_ = false;
    int stray_opens_ = 0;       // "(" to come that open nothing (opens_nothing)
    std::uint64_t looked_past_ = 0;
    int depth_ = 0;
    // The main line's written move numbers less the position's, as its first numbered move gave.
    static constexpr int NO_SHIFT = -1000000;
    int number_shift_ = NO_SHIFT;
    mutable ParagraphLook paragraph_look_; // paragraphs of comments among the moves, looked through once
    mutable std::uint64_t prose_lines_looked_ = 0; // lines of prose with no restart below, looked through once
    // Set in a trial reading of CommentWeighing: what it notes for the weighing, and where it reads
    // on past the quote's "}" (see CommentWeighing::read_tail_from_memo), looked at before each token.
    std::optional<TrialNotes> trial_;
    std::uint64_t tail_at_ = std::string_view::npos;
};

} // namespace chess::pgn::internal
