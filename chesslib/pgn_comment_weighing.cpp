#include "chesslib/pgn_comment_weighing.h"

#include "chesslib/pgn_paragraphs.h"
#include "chesslib/pgn_parser.h"

#include <utility>

namespace chess::pgn::internal {

namespace {

// A line that fails within this many plies breaks: prose, or another game's moves, read as moves.
constexpr int AT_ONCE_PLIES = 2;
// As many plies as make a game rather than a short quoted line: ten moves.
constexpr int GAME_PLIES = 20;

} // namespace

// What a trial read since the state `before`. Its breaks: a line that failed within its first
// plies (prose and another game's moves read as moves fail within a move or two; a game that
// replays and then breaks, or whose only damage is its header, is a game with a damage of its
// own), and a quote's "}" that this reading cannot explain. Its plies (of the main line only,
// or of every line), where the text after it begins, and whether its game is misshapen: run
// into a tag pair without a result (a game of a sound file ends in one), or with a tag repeated
// (two tag sections run together). A reading of a comment as left open also says whether it
// met the quote's "}" alone among a game's tags, with more of them after it: read as a quote,
// that header would be cut in two.
struct CommentWeighing::Reading {
    int breaks;
    int whole; // games read whole: no error, ending as a game does
    int plies;
    int errors;
    // Plies read before the quote's "}" in games the quote would hide: under an Event tag, as
    // the next game of a file is, neither breaking at once nor naming a damage among their moves.
    int hidden_plies;
    // Stretches of text that holds no game passed over past the quote's "}": where the quote's
    // game reads on legally there, it reads them as its moves, and they break this reading.
    int prose_past_quote;
    std::uint64_t end;
    bool misshapen;
    bool brace_splits_tags;
    bool brace_unexplained; // the quote's "}", where this reading meets it
};

// The comment `t` reached a line that opens a tag pair. As a quote it runs to its "}", the
// first one after it wherever that stands. Left open, it ends before that line and reading
// goes on there: in movetext (or at a second Event tag) the next game begins, among tags the
// tags go on. Each reading is replayed (see quote_end).
void CommentWeighing::decide(GameParser& game, Token& t) {
    // Cut and joined on inside its text, a comment left open ends where the joined file begins.
    if (const std::uint64_t join = game.lx_.joined_header_in_comment(t.body); join != std::string_view::npos)
        t.tag_line = join;
    const std::optional<std::uint64_t> close = CommentWeighing(game).quote_end(t);
    if (close) {
        t.value = game.lx_.read_comment_body(t.body, *close);
        game.lx_.pos = *close + 1;
    } else {
        t.value = game.lx_.read_comment_body(t.body, t.tag_line);
        t.unterminated = true;
        game.lx_.pos = t.tag_line;
    }
}

// Where the comment `t` ends as a quote; nullopt when it was left open (no "}" follows it, or
// the left-open reading makes more sense as chess). The quote is replayed from its "}" to the
// game's end, the left-open reading past that "}" (left_open_reading).
//
// A sound comment closes and its game goes on. Where the quote's game stops at once after
// its "}", the quote explains nothing past it, and what the left-open reading read stands when
// it holds games: as many plies as make a game, or a header the quote would cut in two.
// Otherwise both readings are weighed over the same text by what each reads whole: the one
// with fewer breaks wins (see Reading), then the one with more games read whole, then the one
// whose game ends as a game does where the readings meet, then the one with more plies; a tie
// keeps the quote, as PGN reads it. A game the quote would hide in its comment counts for the
// reading that reads it, also when it has a damage of its own.
std::optional<std::uint64_t> CommentWeighing::quote_end(const Token& t) const {
    const std::uint64_t close = first_brace(game_.text_, t.tag_line, game_.memo_->braces);
    if (close >= game_.text_.size()) return std::nullopt;
    Reading open = left_open_reading(t, close);
    if ((open.plies >= GAME_PLIES || open.brace_splits_tags) && game_stops_after(close)) return std::nullopt;
    // A line broken before the comment replays nothing after it: the "}" alone can tell, when
    // no reading but the quote explains it.
    if (game_.builder_.line_broken()) return open.brace_unexplained ? std::optional(close) : std::nullopt;
    GameParser quote = trial_at(close + 1);
    quote.lx_.braces = &game_.memo_->braces;
    quote.tail_at_ = close + 1;
    quote.run();
    Reading quoted = reading_since(quote, game_.builder_, false);
    // A sound comment closes and its game reads on. Where the quote's game replays moves after
    // its "}", or ends there at its result, without an error, the quote stands unless the
    // reading left open reads a game there that the quote would hide (see Reading::hidden_plies).
    // Quoted tag lines with words after them are no such game, nor is one that breaks at once,
    // that names a damage among its moves, or that is only a result.
    const bool reads_on_legally =
        (quoted.plies > 0 || quote.r_.result_offset) && quoted.errors == 0 && quoted.breaks == 0;
    if (reads_on_legally && open.hidden_plies == 0) return close;
    // Where the readings meet, a game should end as one does: the quoting game, and the game
    // in which the left-open reading reads the "}".
    const bool quote_misshapen = quoted.misshapen, open_misshapen = open.end > close && open.misshapen;
    // Both readings are weighed over the same text: each reads on to where the other ended
    // (unless the quote stopped short of its game's end). Past a "}" it cannot explain, the
    // reading left open reads the rest of the quote's game as game text.
    if (!quote.trial_->stopped_at_comment) {
        quoted = read_on(quoted, open.end - 1, close);
        open = read_on(open, quoted.end - 1, close);
    }
    if (reads_on_legally) open.breaks += open.prose_past_quote;
    if (quoted.breaks != open.breaks) return quoted.breaks < open.breaks ? std::optional(close) : std::nullopt;
    if (quoted.whole != open.whole) return quoted.whole > open.whole ? std::optional(close) : std::nullopt;
    if (quote_misshapen != open_misshapen) return open_misshapen ? std::optional(close) : std::nullopt;
    return quoted.plies >= open.plies ? std::optional(close) : std::nullopt;
}

// This game, its comment read as a quote, stops at once after the "}" at `close`: at the end
// of the text or at a tag pair, with no move, comment or result before it. (Before the moves,
// a tag pair there would carry on a header that the comment has interrupted.)
bool CommentWeighing::game_stops_after(std::uint64_t close) const {
    Lexer lx(game_.text_, close + 1);
    lx.in_movetext = game_.movetext_;
    const Token next = lx.next();
    if (next.type == Tok::End || next.type == Tok::Tag) return true;
    return game_.movetext_ && !game_.first_word_ && next.paragraph_start &&
           classify_paragraph(game_.text_, lx.shown_offset(next)) == NextParagraph::NewGame;
}

// This game ended where the next one's first move begins a paragraph, without a result.
bool CommentWeighing::ended_at_next_game(const GameParser& trial) {
    if (trial.r_.result_offset || trial.r_.end >= trial.text_.size()) return false;
    Lexer lx(trial.text_, trial.r_.end);
    const Token next = lx.next();
    return next.type == Tok::Move && classify_paragraph(trial.text_, trial.r_.end) == NextParagraph::NewGame;
}

// The comment `t` read as left open, game after game to the end of the one in which the
// quote's "}" at `close` falls. On the way a "{" runs to that "}" (the first one after it);
// where the "}" stands says whether this reading can explain it (ends_at_quote_close). Its
// plies are the main-line plies of every game it reads.
CommentWeighing::Reading CommentWeighing::left_open_reading(const Token& t, std::uint64_t close) const {
    const bool next_game = game_.begins_next_game(game_.token_at(t.tag_line));
    GameParser trial = next_game ? trial_from(t.tag_line, close) : trial_at(t.tag_line, close);
    trial.run();
    return read_on(reading_since(trial, next_game ? GameBuilder(nullptr, true) : game_.builder_, true), close, close);
}

// `reading` read on, game after game, while its games end no later than `bound`; each game
// adds its breaks, whether it was read whole, and its main-line plies. The quote's "}" stands
// at `close`.
CommentWeighing::Reading CommentWeighing::read_on(Reading reading, std::uint64_t bound, std::uint64_t close) const {
    while (reading.end <= bound) {
        const bool past_quote = reading.end > close;
        GameParser trial = trial_from(reading.end, past_quote ? std::string_view::npos : close);
        trial.trial_->past_quote = past_quote;
        trial.run();
        const Reading read = reading_since(trial, GameBuilder(nullptr, true), true);
        if (read.end <= reading.end) break;
        reading = {reading.breaks + read.breaks, reading.whole + read.whole, reading.plies + read.plies,
                   reading.errors + read.errors, reading.hidden_plies + read.hidden_plies,
                   reading.prose_past_quote + read.prose_past_quote, read.end,
                   read.misshapen, read.brace_splits_tags, read.brace_unexplained};
    }
    return reading;
}

// A trial reading a new stretch of text from `pos`: moves replayed and counted, nothing
// built, and no comment decided. Given the "}" that a comment read as left open would quote
// to, it reads as that reading does (see Lexer::quote_close).
GameParser CommentWeighing::trial_from(std::uint64_t pos, std::uint64_t quote_close) const {
    GameParser p(game_.text_, pos, Build::Moves, nullptr, nullptr, *game_.memo_);
    p.trial_.emplace();
    if (quote_close != std::string_view::npos) {
        p.lx_.quote_close = quote_close;
        p.lx_.braces = &game_.memo_->braces;
        p.tail_at_ = quote_close + 1;
    }
    return p;
}

// The game at the comment's state, reading on from `pos` as a trial.
GameParser CommentWeighing::trial_at(std::uint64_t pos, std::uint64_t quote_close) const {
    GameParser p = trial_from(pos, quote_close);
    p.builder_ = game_.builder_.trial();
    // Its tags: the start position, and the names a tag read on would repeat.
    p.headers_ = game_.headers_;
    p.seen_tag_ = game_.seen_tag_;
    p.seen_event_ = game_.seen_event_;
    p.kept_tag_ = game_.kept_tag_;
    p.movetext_ = game_.movetext_;
    p.lx_.in_movetext = game_.movetext_;
    p.substantive_ = game_.substantive_;
    p.first_word_ = game_.first_word_;
    p.depth_ = game_.depth_;
    p.r_.offset = game_.r_.offset;
    return p;
}

CommentWeighing::Reading CommentWeighing::reading_since(const GameParser& trial, const GameBuilder& before,
                                                        bool main_line) {
    const TrialNotes& notes = *trial.trial_;
    const MoveCounts read = trial.builder_.counts().since(before.counts());
    Lexer after(trial.text_, trial.r_.end);
    after.skip_space();
    // Text between games that holds no game is passed over: its words break nothing, unless
    // they stand past the quote's "}", where the quote reads them as its game's moves.
    const bool broke_at_once = (trial.substantive_ || notes.past_quote) && read.errors > 0 &&
                               read.plies_at_first_error < AT_ONCE_PLIES;
    const bool misshapen = notes.repeated_tag || (!trial.r_.result_offset && (opens_tag_pair(trial.text_, after.pos) ||
                                                                    ended_at_next_game(trial)));
    const bool whole = read.errors == 0 && trial.tag_errors_.empty() && !notes.unexplained_brace && !misshapen &&
                       !notes.stopped_at_comment && read.plies > 0;
    const bool before_close = trial.lx_.quote_close != std::string_view::npos && trial.r_.end <= trial.lx_.quote_close;
    const bool may_hide = notes.event_before_close && !broke_at_once && read.damages == 0;
    const int hidden = !may_hide         ? 0
                       : notes.at_quote_close ? notes.at_quote_close->since(before.counts()).plies
                       : before_close    ? read.plies
                                         : 0;
    return {int(broke_at_once) + int(notes.unexplained_brace), int(whole), main_line ? read.main_plies : read.plies,
            read.errors, hidden, int(notes.prose_past_quote), after.pos, misshapen, notes.brace_splits_tags,
            notes.unexplained_brace};
}

// A trial reading a comment as left open has passed the quote's "}", inside or before `t`.
// Among the moves (after a move number too) it is passed over, and in a tag value it is text;
// so it is in a "{" comment or on a "%" line among tags. The end of a "{" comment between
// games is text there too, and the reading ends. As a stray "}" outside movetext, in a ";"
// comment outside it, or on a "%" line between games, it is junk this reading cannot explain
// (a ";" would hide the rest of its line, where the other reading goes on): an error, and the
// reading ends.
bool CommentWeighing::ends_at_quote_close(GameParser& trial, const Token& t) {
    TrialNotes& notes = *trial.trial_;
    if (notes.past_quote_close) return false;
    if (!notes.at_quote_close) notes.at_quote_close = trial.builder_.counts();
    if (trial.movetext_) {
        // Passed over in moves that were skipped after an error, it is explained by nothing.
        notes.past_quote_close = true;
        if (trial.lx_.passed_quote_close && trial.builder_.line_broken()) notes.unexplained_brace = true;
        return false;
    }
    if (trial.lx_.first_move_number < trial.lx_.quote_close) return false;
    notes.past_quote_close = true;
    const bool inside = t.offset <= trial.lx_.quote_close;
    bool junk = true;
    // In a tag without a name ("[}" opening a line) it stands where no tag explains it.
    const bool in_nameless_tag = inside && t.type == Tok::Tag && t.text.empty();
    if (!trial.lx_.passed_quote_close && !(inside && trial.text_[t.offset] == ';') && !in_nameless_tag) {
        if (inside && t.type == Tok::Tag) return false;
        if (trial.seen_tag_) return false;
        junk = !inside;
    }
    notes.unexplained_brace = junk;
    if (junk && trial.seen_tag_) {
        const Token after = trial.token_at(trial.lx_.quote_close + 1);
        notes.brace_splits_tags = after.type == Tok::Tag && !trial.begins_next_game(after);
    }
    trial.r_.end = inside ? trial.lx_.pos : trial.lx_.quote_close + 1;
    return true;
}

// A trial reaches the point just past the quote's "}", in its game's moves. From a plain board
// (GameBuilder::plain_board) what it reads on from there depends only on that board and the
// text, so for each board it is read once: taken from the memo (true), or remembered when the
// trial ends.
bool CommentWeighing::read_tail_from_memo(GameParser& trial) {
    TrialNotes& notes = *trial.trial_;
    trial.tail_at_ = std::string_view::npos;
    const Board* board = trial.builder_.plain_board();
    if (!trial.movetext_ || trial.depth_ != 0 || !board || !trial.lx_.pending_suffix.empty() || !trial.lx_.braces)
        return false;
    if (trial.memo_->tails_at != trial.lx_.pos) {
        trial.memo_->tails_at = trial.lx_.pos;
        trial.memo_->tails.clear();
    }
    for (const TailReading& tail : trial.memo_->tails) {
        if (!(tail.board == *board)) continue;
        trial.builder_.add_reading(tail.read);
        trial.r_.end = tail.end;
        trial.r_.result_offset = tail.result;
        notes.stopped_at_comment = tail.stopped_at_comment;
        return true;
    }
    notes.tail.emplace();
    notes.tail->board = *board;
    notes.tail->read = trial.builder_.counts();
    return false;
}

// The trial that read on from a plain board has ended: what it read, for the next trial there.
void CommentWeighing::remember_tail(GameParser& trial) {
    TrialNotes& notes = *trial.trial_;
    TailReading& tail = *notes.tail;
    tail.read = trial.builder_.counts().since(tail.read);
    tail.end = trial.r_.end;
    tail.result = trial.r_.result_offset;
    tail.stopped_at_comment = notes.stopped_at_comment;
    // A few boards at most are worth keeping: the comments that share a "}" mostly share one.
    if (trial.memo_->tails.size() < 4) trial.memo_->tails.push_back(std::move(tail));
    notes.tail.reset();
}

} // namespace chess::pgn::internal
