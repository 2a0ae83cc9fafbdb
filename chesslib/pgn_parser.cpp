#include "chesslib/pgn_parser.h"

#include "chesslib/pgn_game_builder.h"
#include "chesslib/pgn_lexer.h"
#include "chesslib/pgn_markup.h"
#include "chesslib/pgn_paragraphs.h"
#include "chesslib/text_utils.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

namespace chess::pgn::internal {

using detail::excerpt;
using detail::trim;

namespace {

// How much of a game the parser makes.
enum class Build {
    Tags,  // its tags; the moves are lexed, not replayed (the index's fast path)
    Moves, // its moves replayed and counted, without a tree (trial readings)
    Tree,  // the whole game
};

// Reads one stretch of text: a game, or text that holds none. A game is its tags (a blank line
// or a comment among them ends nothing; a second Event tag begins the next game), then movetext
// up to a result outside variations, a tag pair, or the end of the text.
//
// A "{" comment that reaches a line opening a tag pair before its "}" has two readings: it quotes
// that line and runs to its "}", or it was left open and ends before the line. The parser reads
// the text both ways and keeps the reading that makes sense as chess (decide_comment).
class GameParser {
public:
    GameParser(std::string_view text, std::uint64_t pos, Build build, Game* game, std::vector<TagSpan>* spans,
               TextMemo& memo)
        : text_(text), lx_(text, pos), build_(build), builder_(game, build != Build::Tags), spans_(spans),
          memo_(&memo) {
        r_.offset = NOT_BEGUN;
    }

    ParseResult run() {
        for (;;) {
            if (lx_.pos == tail_at_ && read_tail_from_memo()) break;
            if (between_games()) look_for_game();
            Token t = lx_.next();
            if (lx_.quote_close < lx_.pos && ends_at_quote_close(t)) break;
            if (movetext_ && t.paragraph_start && next_game_begins(t)) {
                r_.end = lx_.shown_offset(t);
                break;
            }
            if (needs_replay_) return r_;
            if (t.type == Tok::Comment && t.reaches_tag_line) {
                // A trial reads no further: what follows is another decision's text.
                if (trial_) {
                    r_.end = t.offset;
                    stopped_at_comment_ = true;
                    break;
                }
                // Deciding replays moves; the index reads such a game again with them.
                if (build_ == Build::Tags) {
                    needs_replay_ = true;
                    return r_;
                }
                decide_comment(t);
            }
            // Text of no game before the quote's "}" in a reading of a comment as left open.
            if (between_games() && t.type != Tok::Comment && t.type != Tok::Tag && t.type != Tok::End) {
                lx_.pending_suffix = {};
                continue;
            }
            // A game without tags begins at its first move's number.
            if (r_.offset == NOT_BEGUN) r_.offset = std::min(t.offset, lx_.number_at);
            if (t.type == Tok::End) {
                r_.end = lx_.pos;
                break;
            }
            if (t.type == Tok::Tag) {
                if (begins_next_game(t)) {
                    r_.end = t.offset;
                    break;
                }
                tag(t);
                continue;
            }
            if (t.type == Tok::Comment && !movetext_) {
                early_.push_back({std::move(t.value), t.unterminated});
                continue;
            }
            if (t.type == Tok::Move && pass_over_comment_tail(t)) continue;
            if (!movetext_) begin_movetext();
            switch (t.type) {
            case Tok::Move:
                if (!trial_ && begins_prose(t.text, text_, t.offset) && read_prose(t)) break;
                if (depth_ == 0) first_word_ = false;
                builder_.move(t.text);
                break;
            case Tok::Comment: builder_.comment(std::move(t.value), t.unterminated); break;
            case Tok::Nag: builder_.nag(t.nag, t.nag_after_check); break;
            case Tok::Open:
                if (opens_nothing(t)) break;
                ++depth_;
                builder_.open();
                break;
            case Tok::Close:
                if (depth_ > 0) --depth_;
                builder_.close();
                break;
            default: break;
            }
            if (needs_replay_) return r_;
            if (t.type == Tok::Result && depth_ == 0) {
                r_.end = lx_.pos;
                r_.result_offset = t.offset;
                r_.result_text = t.text;
                break;
            }
        }
        if (tail_) remember_tail();
        if (substantive_) {
            if (!movetext_) begin_movetext();
            // A trial may stop inside a variation that closes later.
            if (!trial_) builder_.finish();
            headers_.fill_roster();
            take_result_from_marker();
            r_.found = true;
        }
        return r_;
    }

    bool needs_replay() const { return needs_replay_; }
    Headers take_headers() { return std::move(headers_); }

private:
    // A comment before the moves: the game's first comment, unless tags come after it first.
    struct EarlyComment {
        std::string text;
        bool unterminated;
    };

    // The tag pair `t` ends this game and begins the next: it follows movetext, or it is a second
    // Event tag, or an Event tag after nothing but a fragment of a tag that kept no value (a file
    // cut in its first tag, and the next one joined on).
    bool begins_next_game(const Token& t) const {
        return movetext_ || (t.text == "Event" && (seen_event_ || (seen_tag_ && !kept_tag_)));
    }

    // The first token from `pos`, lexed as this game's text would be there.
    Token token_at(std::uint64_t pos) const {
        Lexer lx(text_, pos);
        lx.in_movetext = movetext_;
        return lx.next();
    }

    void tag(const Token& t) {
        // Comments before the first tag stand between games and belong to none.
        if (!seen_tag_) {
            early_.clear();
            r_.offset = t.offset;
        }
        seen_tag_ = true;
        if (trial_ && headers_.get(t.text)) repeated_tag_ = true;
        if (t.text == "Event") {
            seen_event_ = true;
            if (t.offset < lx_.quote_close) event_before_close_ = true;
        }
        const std::string_view raw = trim(text_.substr(t.offset, lx_.pos - t.offset));
        if (t.cut_short) tag_errors_.push_back("tag pair cut short: " + excerpt(raw));
        if (t.damaged_line) tag_errors_.push_back("tag line damaged: " + excerpt(shown_tag_text(raw)));
        if (t.text.empty() && t.quoted) tag_errors_.push_back("tag pair without a name: " + excerpt(raw));
        if (!t.text.empty() && (t.quoted || !t.cut_short)) {
            headers_.set(t.text, t.value);
            kept_tag_ = true;
            if (spans_) spans_->push_back({std::string(t.text), t.value, t.offset, lx_.pos});
        }
        // A tag pair is a game's header; so is a damaged one with a quoted value, standing on a
        // line of its own ("[A \"a", "[\"Somewhere\"]").
        if (t.well_formed || (t.quoted && plain_name(t.text) && lx_.only_blanks_before(t.offset) && line_ends_at(lx_.pos)))
            substantive_ = true;
    }

    // A tag's name of letters, digits and "_" (or none).
    static bool plain_name(std::string_view name) {
        return std::all_of(name.begin(), name.end(),
                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
    }

    // Only blanks stand between `at` and its line's end.
    bool line_ends_at(std::uint64_t at) const {
        const std::uint64_t end = std::min(text_.find_first_of("\r\n", at), text_.size());
        return text_.substr(at, end - at).find_first_not_of(" \t") == std::string_view::npos;
    }

    // The termination marker is the game's result wherever the tags give none (or "*"): the
    // import format lets tags be missing, never the marker. A Result tag that says otherwise is
    // kept, and the disagreement named.
    void take_result_from_marker() {
        if (r_.result_text.empty()) return;
        // As PGN writes it, whatever dash or "½" the marker was typed with.
        const std::string_view marker = markup::result_of(r_.result_text);
        const std::string tagged = headers_.value("Result", "*");
        if (tagged == "*")
            headers_.set("Result", marker);
        else if (tagged != marker && is_result_token(tagged))
            builder_.header_error("result tag " + tagged + ", movetext ends " + std::string(marker));
    }

    void begin_movetext() {
        movetext_ = true;
        lx_.in_movetext = true;
        for (const std::string& e : tag_errors_) builder_.header_error(e);
        builder_.start_movetext(headers_);
        for (EarlyComment& c : early_) builder_.comment(std::move(c.text), c.unterminated);
        early_.clear();
    }

    // A trial reading a comment as left open has passed the quote's "}", inside or before `t`.
    // Among the moves (after a move number too) it is passed over, and in a tag value it is text;
    // so it is in a "{" comment or on a "%" line among tags. The end of a "{" comment between
    // games is text there too, and the reading ends. As a stray "}" outside movetext, in a ";"
    // comment outside it, or on a "%" line between games, it is junk this reading cannot explain
    // (a ";" would hide the rest of its line, where the other reading goes on): an error, and the
    // reading ends.
    bool ends_at_quote_close(const Token& t) {
        if (past_quote_close_) return false;
        if (!at_quote_close_) at_quote_close_ = builder_.counts();
        if (movetext_) {
            // Passed over in moves that were skipped after an error, it is explained by nothing.
            past_quote_close_ = true;
            if (lx_.passed_quote_close && builder_.line_broken()) unexplained_brace_ = true;
            return false;
        }
        if (lx_.first_move_number < lx_.quote_close) return false;
        past_quote_close_ = true;
        const bool inside = t.offset <= lx_.quote_close;
        bool junk = true;
        // In a tag without a name ("[}" opening a line) it stands where no tag explains it.
        const bool in_nameless_tag = inside && t.type == Tok::Tag && t.text.empty();
        if (!lx_.passed_quote_close && !(inside && text_[t.offset] == ';') && !in_nameless_tag) {
            if (inside && t.type == Tok::Tag) return false;
            if (seen_tag_) return false;
            junk = !inside;
        }
        unexplained_brace_ = junk;
        if (junk && seen_tag_) {
            const Token after = token_at(lx_.quote_close + 1);
            brace_splits_tags_ = after.type == Tok::Tag && !begins_next_game(after);
        }
        r_.end = inside ? lx_.pos : lx_.quote_close + 1;
        return true;
    }

    // Nothing of a game is read yet: no tag, no move, no side line; comments may have been.
    bool between_games() const { return !substantive_ && !seen_tag_ && !movetext_ && depth_ == 0; }

    // Passes over the text between games that holds no game (see next_game_start): the game, or
    // the comment that may belong to it, is read from there.
    void look_for_game() {
        const GameStart start = next_game_start(lx_);
        lx_.pos = start.at;
        lx_.pending_suffix = {};
        if (start.passed_prose) {
            early_.clear(); // a comment before prose belongs to no game
            r_.offset = NOT_BEGUN;
            // Past the quote's "}" the quote reads such words as its game's moves.
            if (past_quote_) prose_past_quote_ = true;
        }
        if (start.comment_from != std::string_view::npos) {
            r_.offset = start.comment_from;
            early_.push_back({lx_.read_comment_body(start.comment_from, start.at), false});
        }
        substantive_ = start.opens;
    }

    // The paragraph `t` begins ends this game and begins the next: "1." and a move-shaped word
    // once the game has read its first move, or, once its line broke, any text opening a game.
    // The index replays the game to know whether it broke.
    bool next_game_begins(const Token& t) {
        if (t.type == Tok::Tag || t.type == Tok::End) return false;
        switch (classify_paragraph(text_, lx_.shown_offset(t))) {
        case NextParagraph::GoesOn: return false;
        case NextParagraph::NewGame:
            if (!first_word_) return true;
            [[fallthrough]];
        case NextParagraph::OpensGame:
            if (build_ == Build::Tags) {
                needs_replay_ = true;
                return false;
            }
            return builder_.line_broken();
        }
        return false;
    }

    // Prose among the moves from the word `t` (see prose_stretch): kept as a comment where the
    // moves read on after it, else its first word is the unreadable move it looks like. Text that
    // holds a brace is left to the brace rules (false). The index replays a game that holds prose.
    bool read_prose(const Token& t) {
        if (build_ == Build::Tags) {
            needs_replay_ = true;
            return true;
        }
        const std::uint64_t begin = lx_.shown_offset(t);
        const bool line_start = lx_.only_blanks_before(begin);
        const ProseStretch prose = prose_stretch(text_, t.offset, line_start, builder_.board());
        if (prose.holds_brace) return false;
        lx_.pos = prose.end;
        lx_.pending_suffix = {};
        if (builder_.line_broken()) return true; // skipped with the rest of the line
        // A list mark or a table cell's bar stops nothing; a move after it is read as a move.
        if (list_mark(t.text) || prose_goes_on(prose.end, line_start))
            builder_.comment(lx_.read_comment_body(begin, prose.end), false);
        else
            builder_.move(t.text);
        return true;
    }

    // After prose ending at `end`, the moves read on: a legal move, a comment, a NAG or a side line
    // follows, or the side line it stands in closes. A line of prose may also end the game: its
    // result, the next game or the text's end may follow.
    bool prose_goes_on(std::uint64_t end, bool line_of_prose) const {
        Lexer ahead(text_, end);
        ahead.in_movetext = true;
        const Token u = ahead.next();
        const std::uint64_t shown = ahead.shown_offset(u);
        if (u.paragraph_start && u.type != Tok::End && u.type != Tok::Tag &&
            classify_paragraph(text_, shown) == NextParagraph::NewGame && !first_word_)
            return line_of_prose;
        switch (u.type) {
        case Tok::End: case Tok::Tag: case Tok::Result: return line_of_prose;
        case Tok::Close: return depth_ > 0 || line_of_prose;
        case Tok::Move: {
            if (begins_prose(u.text, text_, u.offset)) return line_of_prose || ahead.only_blanks_before(shown);
            const Board* board = builder_.board();
            return board && board->parse_san(u.text).has_value();
        }
        default: return true;
        }
    }

    // Among a game's tags, a line that opens with a word and ends in a "}" that no "{" on it opens,
    // with a tag line after it, is the tail of a comment whose "{" stands above the header (left
    // open in the game before, or lost): a damage of the header, which goes on after it. Read as a
    // comment left open, the quote's "}" there would cut this header in two.
    bool pass_over_comment_tail(const Token& t) {
        if (!seen_tag_ || movetext_ || depth_ != 0 || !lx_.only_blanks_before(t.offset)) return false;
        const std::uint64_t line_end = std::min(text_.find_first_of("\r\n", t.offset), text_.size());
        const std::string_view line = trim(text_.substr(t.offset, line_end - t.offset));
        if (line.back() != '}' || line.find('{') != std::string_view::npos) return false;
        Lexer after(text_, line_end);
        after.skip_space();
        if (!opens_tag_pair(text_, after.pos)) return false;
        tag_errors_.push_back("comment tail among tags: " + excerpt(line));
        if (lx_.quote_close < line_end && !past_quote_close_) {
            past_quote_close_ = true;
            at_quote_close_ = builder_.counts();
            brace_splits_tags_ = true;
        }
        lx_.pos = line_end;
        lx_.pending_suffix = {};
        return true;
    }

    // A "(" before the game's first move has no move to take back. One that no ")" closes before
    // the game ends ("((( 1. c4 *") opens nothing: the run of them is named once, and the moves
    // after it are the game's own. The run is looked through once, the first time one comes.
    bool opens_nothing(const Token& t) {
        if (depth_ != 0 || !first_word_) return false;
        if (stray_opens_ > 0) {
            --stray_opens_;
            return true;
        }
        if (t.offset < looked_past_) return false;
        Lexer ahead(text_, t.offset);
        ahead.in_movetext = true;
        int depth = 0, lowest = -1; // `lowest`: the depth the run never returns below
        for (Token u = ahead.next(); u.type != Tok::End && u.type != Tok::Tag; u = ahead.next()) {
            if (u.type == Tok::Open && lowest < 0) {
                ++depth;
                continue;
            }
            if (lowest < 0) lowest = depth;
            if (u.type == Tok::Open) ++depth;
            if (u.type == Tok::Close && --depth < lowest) lowest = depth;
            if (depth == 0) break;
        }
        if (lowest < 0) lowest = depth;
        looked_past_ = ahead.pos;
        stray_opens_ = lowest;
        if (lowest > 0)
            builder_.damage(lowest == 1 ? "unmatched '('" : "unmatched '(' \u00D7" + std::to_string(lowest));
        return opens_nothing(t);
    }

    // A trial reaches the point just past the quote's "}", in its game's moves. From a plain board
    // (GameBuilder::plain_board) what it reads on from there depends only on that board and the
    // text, so for each board it is read once: taken from the memo (true), or remembered when the
    // trial ends.
    bool read_tail_from_memo() {
        tail_at_ = std::string_view::npos;
        const Board* board = builder_.plain_board();
        if (!movetext_ || depth_ != 0 || !board || !lx_.pending_suffix.empty() || !lx_.braces) return false;
        if (memo_->tails_at != lx_.pos) {
            memo_->tails_at = lx_.pos;
            memo_->tails.clear();
        }
        for (const TailReading& tail : memo_->tails) {
            if (!(tail.board == *board)) continue;
            builder_.add_reading(tail.read);
            r_.end = tail.end;
            r_.result_offset = tail.result;
            stopped_at_comment_ = tail.stopped_at_comment;
            return true;
        }
        tail_.emplace();
        tail_->board = *board;
        tail_->read = builder_.counts();
        return false;
    }

    // The trial that read on from a plain board has ended: what it read, for the next trial there.
    void remember_tail() {
        TailReading& tail = *tail_;
        tail.read = builder_.counts().since(tail.read);
        tail.end = r_.end;
        tail.result = r_.result_offset;
        tail.stopped_at_comment = stopped_at_comment_;
        // A few boards at most are worth keeping: the comments that share a "}" mostly share one.
        if (memo_->tails.size() < 4) memo_->tails.push_back(std::move(tail));
        tail_.reset();
    }

    // A trial reading a new stretch of text from `pos`: moves replayed and counted, nothing
    // built, and no comment decided. Given the "}" that a comment read as left open would quote
    // to, it reads as that reading does (see Lexer::quote_close).
    GameParser trial_from(std::uint64_t pos, std::uint64_t quote_close = std::string_view::npos) const {
        GameParser p(text_, pos, Build::Moves, nullptr, nullptr, *memo_);
        p.trial_ = true;
        if (quote_close != std::string_view::npos) {
            p.lx_.quote_close = quote_close;
            p.lx_.braces = &memo_->braces;
            p.tail_at_ = quote_close + 1;
        }
        return p;
    }

    // This parser's state, reading on from `pos` as a trial.
    GameParser trial_at(std::uint64_t pos, std::uint64_t quote_close = std::string_view::npos) const {
        GameParser p = trial_from(pos, quote_close);
        p.builder_ = builder_.trial();
        // Its tags: the start position, and the names a tag read on would repeat.
        p.headers_ = headers_;
        p.seen_tag_ = seen_tag_;
        p.seen_event_ = seen_event_;
        p.kept_tag_ = kept_tag_;
        p.movetext_ = movetext_;
        p.lx_.in_movetext = movetext_;
        p.substantive_ = substantive_;
        p.first_word_ = first_word_;
        p.depth_ = depth_;
        p.r_.offset = r_.offset;
        return p;
    }

    // What a trial read since the state `before`. Its breaks: a line that failed within its first
    // plies (prose and another game's moves read as moves fail within a move or two; a game that
    // replays and then breaks, or whose only damage is its header, is a game with a damage of its
    // own), and a quote's "}" that this reading cannot explain. Its plies (of the main line only,
    // or of every line), where the text after it begins, and whether its game is misshapen: run
    // into a tag pair without a result (a game of a sound file ends in one), or with a tag repeated
    // (two tag sections run together). A reading of a comment as left open also says whether it
    // met the quote's "}" alone among a game's tags, with more of them after it: read as a quote,
    // that header would be cut in two.
    struct Reading {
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
    Reading reading_since(const GameBuilder& before, bool main_line) const {
        const MoveCounts read = builder_.counts().since(before.counts());
        Lexer after(text_, r_.end);
        after.skip_space();
        // Text between games that holds no game is passed over: its words break nothing, unless
        // they stand past the quote's "}", where the quote reads them as its game's moves.
        const bool broke_at_once = (substantive_ || past_quote_) && read.errors > 0 &&
                                   read.plies_at_first_error < AT_ONCE_PLIES;
        const bool misshapen = repeated_tag_ || (!r_.result_offset && (opens_tag_pair(text_, after.pos) ||
                                                                        ended_at_next_game()));
        const bool whole = read.errors == 0 && tag_errors_.empty() && !unexplained_brace_ && !misshapen &&
                           !stopped_at_comment_ && read.plies > 0;
        const bool before_close = lx_.quote_close != std::string_view::npos && r_.end <= lx_.quote_close;
        const bool may_hide = event_before_close_ && !broke_at_once && read.damages == 0;
        const int hidden = !may_hide         ? 0
                           : at_quote_close_ ? at_quote_close_->since(before.counts()).plies
                           : before_close    ? read.plies
                                             : 0;
        return {int(broke_at_once) + int(unexplained_brace_), int(whole), main_line ? read.main_plies : read.plies,
                read.errors, hidden, int(prose_past_quote_), after.pos, misshapen, brace_splits_tags_,
                unexplained_brace_};
    }
    static constexpr int AT_ONCE_PLIES = 2;
    // r_.offset before the game's first token is read.
    static constexpr std::uint64_t NOT_BEGUN = std::string_view::npos;
    // As many plies as make a game rather than a short quoted line: ten moves.
    static constexpr int GAME_PLIES = 20;

    // The comment `t` reached a line that opens a tag pair. As a quote it runs to its "}", the
    // first one after it wherever that stands. Left open, it ends before that line and reading
    // goes on there: in movetext (or at a second Event tag) the next game begins, among tags the
    // tags go on. Each reading is replayed (see quote_end).
    void decide_comment(Token& t) {
        // Cut and joined on inside its text, a comment left open ends where the joined file begins.
        if (const std::uint64_t join = lx_.joined_header_in_comment(t.body); join != std::string_view::npos)
            t.tag_line = join;
        const std::optional<std::uint64_t> close = quote_end(t);
        if (close) {
            t.value = lx_.read_comment_body(t.body, *close);
            lx_.pos = *close + 1;
        } else {
            t.value = lx_.read_comment_body(t.body, t.tag_line);
            t.unterminated = true;
            lx_.pos = t.tag_line;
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
    std::optional<std::uint64_t> quote_end(const Token& t) const {
        const std::uint64_t close = first_brace(text_, t.tag_line, memo_->braces);
        if (close >= text_.size()) return std::nullopt;
        Reading open = left_open_reading(t, close);
        if ((open.plies >= GAME_PLIES || open.brace_splits_tags) && game_stops_after(close)) return std::nullopt;
        // A line broken before the comment replays nothing after it: the "}" alone can tell, when
        // no reading but the quote explains it.
        if (builder_.line_broken()) return open.brace_unexplained ? std::optional(close) : std::nullopt;
        GameParser quote = trial_at(close + 1);
        quote.lx_.braces = &memo_->braces;
        quote.tail_at_ = close + 1;
        quote.run();
        Reading quoted = quote.reading_since(builder_, false);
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
        if (!quote.stopped_at_comment_) {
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
    bool game_stops_after(std::uint64_t close) const {
        Lexer lx(text_, close + 1);
        lx.in_movetext = movetext_;
        const Token next = lx.next();
        if (next.type == Tok::End || next.type == Tok::Tag) return true;
        return movetext_ && !first_word_ && next.paragraph_start &&
               classify_paragraph(text_, lx.shown_offset(next)) == NextParagraph::NewGame;
    }

    // This game ended where the next one's first move begins a paragraph, without a result.
    bool ended_at_next_game() const {
        if (r_.result_offset || r_.end >= text_.size()) return false;
        Lexer lx(text_, r_.end);
        const Token next = lx.next();
        return next.type == Tok::Move && classify_paragraph(text_, r_.end) == NextParagraph::NewGame;
    }

    // The comment `t` read as left open, game after game to the end of the one in which the
    // quote's "}" at `close` falls. On the way a "{" runs to that "}" (the first one after it);
    // where the "}" stands says whether this reading can explain it (ends_at_quote_close). Its
    // plies are the main-line plies of every game it reads.
    Reading left_open_reading(const Token& t, std::uint64_t close) const {
        const bool next_game = begins_next_game(token_at(t.tag_line));
        GameParser game = next_game ? trial_from(t.tag_line, close) : trial_at(t.tag_line, close);
        game.run();
        return read_on(game.reading_since(next_game ? GameBuilder(nullptr, true) : builder_, true), close, close);
    }

    // `reading` read on, game after game, while its games end no later than `bound`; each game
    // adds its breaks, whether it was read whole, and its main-line plies. The quote's "}" stands
    // at `close`.
    Reading read_on(Reading reading, std::uint64_t bound, std::uint64_t close) const {
        while (reading.end <= bound) {
            const bool past_quote = reading.end > close;
            GameParser game = trial_from(reading.end, past_quote ? std::string_view::npos : close);
            game.past_quote_ = past_quote;
            game.run();
            const Reading read = game.reading_since(GameBuilder(nullptr, true), true);
            if (read.end <= reading.end) break;
            reading = {reading.breaks + read.breaks, reading.whole + read.whole, reading.plies + read.plies,
                       reading.errors + read.errors, reading.hidden_plies + read.hidden_plies,
                       reading.prose_past_quote + read.prose_past_quote, read.end,
                       read.misshapen, read.brace_splits_tags, read.brace_unexplained};
        }
        return reading;
    }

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
    int stray_opens_ = 0;       // "(" to come that open nothing (opens_nothing)
    std::uint64_t looked_past_ = 0;
    int depth_ = 0;
    bool trial_ = false;
    bool needs_replay_ = false;
    bool past_quote_close_ = false;
    bool repeated_tag_ = false;
    bool brace_splits_tags_ = false;
    bool unexplained_brace_ = false;
    bool past_quote_ = false;       // a trial of text past the quote's "}"
    bool prose_past_quote_ = false; // such a trial passed over text that holds no game
    // Where a trial reads on past the quote's "}" (see read_tail_from_memo), and what it reads
    // from there while it is to be remembered (its counts are those at the start until it ends).
    std::uint64_t tail_at_ = std::string_view::npos;
    std::optional<TailReading> tail_;
    bool stopped_at_comment_ = false;
    // What a trial reading a comment as left open had replayed where it passed the quote's "}".
    std::optional<MoveCounts> at_quote_close_;
    bool event_before_close_ = false; // such a trial read an Event tag before that "}"
};

} // namespace

ParseResult parse_one(std::string_view text, std::uint64_t pos, TextMemo& memo, Headers& headers, Game* game,
                      std::vector<TagSpan>* spans) {
    bool game_touched = false; // a fresh Game costs a board set-up; make one only after a try
    for (;;) {
        ParseResult r;
        for (Build build = game ? Build::Tree : Build::Tags;;) {
            if (game && game_touched) *game = Game();
            game_touched = true;
            if (spans) spans->clear();
            GameParser parser(text, pos, build, game, spans, memo);
            r = parser.run();
            if (parser.needs_replay()) {
                build = Build::Moves;
                continue;
            }
            headers = parser.take_headers();
            break;
        }
        if (r.found) return r;
        if (r.end <= pos) return ParseResult{};
        pos = r.end;
    }
}

} // namespace chess::pgn::internal
