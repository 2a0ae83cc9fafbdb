// Where a "{" comment ends that reaches a line opening a tag pair before its "}": the parser's
// trial readings of the text as a quote and as a comment left open, and the weighing of the two
// (see pgn.h). Internal to the library.
//
// A trial is a GameParser that replays moves and counts them, builds nothing and decides no
// comment; TrialNotes hold what only a trial notes as it reads. CommentWeighing runs the trials
// from the point of the comment and keeps the reading that makes sense as chess.
#pragma once

#include "chesslib/pgn.h"
#include "chesslib/pgn_lexer.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace chess::pgn::internal {

class GameBuilder;
class GameParser;

// What a trial reading notes on the way, for the weighing.
struct TrialNotes {
    bool past_quote_close = false;  // it passed the quote's "}" (see CommentWeighing::ends_at_quote_close)
    bool repeated_tag = false;      // a tag was given twice: two tag sections run together
    bool brace_splits_tags = false; // the quote's "}" stands among a header, with more tags after it
    bool unexplained_brace = false; // the quote's "}" stands where this reading cannot explain it
    bool past_quote = false;        // the trial reads text past the quote's "}"
    bool prose_past_quote = false;  // such a trial passed over text that holds no game
    bool stopped_at_comment = false; // it stopped at another comment that reaches a tag line
    bool event_before_close = false; // it read an Event tag before the quote's "}"
    // What the trial reads on from past the quote's "}" (GameParser::tail_at_) while it is to be
    // remembered (its counts are those at the start until it ends).
    std::optional<TailReading> tail;
    // What a trial reading a comment as left open had replayed where it passed the quote's "}".
    std::optional<MoveCounts> at_quote_close;
};

class CommentWeighing {
public:
    // The comment `t` of the game `game` reached a line that opens a tag pair. As a quote it runs
    // to its "}", the first one after it wherever that stands. Left open, it ends before that line
    // and reading goes on there: in movetext (or at a second Event tag) the next game begins,
    // among tags the tags go on. Sets the comment's text, and the lexer past it.
    static void decide(GameParser& game, Token& t);

    // The trial `trial` has passed the quote's "}", inside or before `t`: whether its reading ends
    // there (see the definition).
    static bool ends_at_quote_close(GameParser& trial, const Token& t);
    // The trial `trial` reaches the point just past the quote's "}": what it reads on from there
    // is taken from the memo (true), or remembered when it ends (remember_tail).
    static bool read_tail_from_memo(GameParser& trial);
    static void remember_tail(GameParser& trial);

private:
    struct Reading;

    explicit CommentWeighing(const GameParser& game) : game_(game) {}

    std::optional<std::uint64_t> quote_end(const Token& t) const;
    GameParser trial_from(std::uint64_t pos, std::uint64_t quote_close = std::string_view::npos) const;
    GameParser trial_at(std::uint64_t pos, std::uint64_t quote_close = std::string_view::npos) const;
    bool game_stops_after(std::uint64_t close) const;
    Reading left_open_reading(const Token& t, std::uint64_t close) const;
    Reading read_on(Reading reading, std::uint64_t bound, std::uint64_t close) const;
    static Reading reading_since(const GameParser& trial, const GameBuilder& before, bool main_line);
    static bool ended_at_next_game(const GameParser& trial);

    // The game at the comment.
    const GameParser& game_;
};

} // namespace chess::pgn::internal
