#include "chesslib/pgn_parser.h"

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

GameParser::GameParser(std::string_view text, std::uint64_t pos, Build build, Game* game, std::vector<TagSpan>* spans,
                       TextMemo& memo)
    : text_(text), lx_(text, pos), build_(build), builder_(game, build != Build::Tags), spans_(spans), memo_(&memo) {
    r_.offset = NOT_BEGUN;
}

ParseResult GameParser::run() {
    for (;;) {
        if (lx_.pos == tail_at_ && CommentWeighing::read_tail_from_memo(*this)) break;
        if (between_games()) look_for_game();
        Token t = lx_.next();
        if (lx_.quote_close < lx_.pos && CommentWeighing::ends_at_quote_close(*this, t)) break;
        if (movetext_ && t.paragraph_start && next_game_begins(t)) {
            r_.end = lx_.shown_offset(t);
            break;
        }
        if (needs_replay_) return r_;
        if (t.type == Tok::Comment && t.reaches_tag_line) {
            // A trial reads no further: what follows is another decision's text.
            if (trial_) {
                r_.end = t.offset;
                trial_->stopped_at_comment = true;
                break;
            }
            // Deciding replays moves; the index reads such a game again with them.
            if (build_ == Build::Tags) {
                needs_replay_ = true;
                return r_;
            }
            CommentWeighing::decide(*this, t);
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
        // A comment's tail stands among tags: the moves after them pass at once.
        if (t.type == Tok::Move && !movetext_ && pass_over_comment_tail(t)) continue;
        if (!movetext_) begin_movetext();
        // Most words are moves: one test settles them, and tells prose from them.
        const bool prose =
            t.type == Tok::Move && !trial_ && !plain_move(t.text) && begins_prose(t.text, text_, t.offset);
        const bool number_one = t.numbered && t.number.size() <= 2 && t.number[0] == '1';
        if (t.type == Tok::Move && ((number_one && restarts(t, lx_)) || (prose && ends_before_words(t)))) {
            r_.end = lx_.shown_offset(t);
            break;
        }
        switch (t.type) {
        case Tok::Move:
            if (prose && read_prose(t)) break;
            if (t.numbered && depth_ == 0 && build_ != Build::Tags && !trial_ && out_of_turn(t)) break;
            if (depth_ == 0) first_word_ = false;
            if (build_ != Build::Tags) builder_.move(t.text); // the index replays no move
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
    if (trial_ && trial_->tail) CommentWeighing::remember_tail(*this);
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

// The tag pair `t` ends this game and begins the next: it follows movetext, or it is a second
// Event tag, or an Event tag after nothing but a fragment of a tag that kept no value (a file
// cut in its first tag, and the next one joined on).
bool GameParser::begins_next_game(const Token& t) const {
    return movetext_ || (t.text == "Event" && (seen_event_ || (seen_tag_ && !kept_tag_)));
}

// The first token from `pos`, lexed as this game's text would be there.
Token GameParser::token_at(std::uint64_t pos) const {
    Lexer lx(text_, pos);
    lx.in_movetext = movetext_;
    return lx.next();
}

void GameParser::tag(const Token& t) {
    // Comments before the first tag stand between games and belong to none.
    if (!seen_tag_) {
        early_.clear();
        r_.offset = t.offset;
    }
    seen_tag_ = true;
    if (trial_ && headers_.get(t.text)) trial_->repeated_tag = true;
    if (t.text == "Event") {
        seen_event_ = true;
        if (trial_ && t.offset < lx_.quote_close) trial_->event_before_close = true;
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
bool GameParser::plain_name(std::string_view name) {
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Only blanks stand between `at` and its line's end.
bool GameParser::line_ends_at(std::uint64_t at) const {
    const std::uint64_t end = std::min(text_.find_first_of("\r\n", at), text_.size());
    return text_.substr(at, end - at).find_first_not_of(" \t") == std::string_view::npos;
}

// The termination marker is the game's result wherever the tags give none (or "*"): the
// import format lets tags be missing, never the marker. A Result tag that says otherwise is
// kept, and the disagreement named.
void GameParser::take_result_from_marker() {
    if (r_.result_text.empty()) return;
    // As PGN writes it, whatever dash or "½" the marker was typed with.
    const std::string_view marker = r_.result_text.find('&') == std::string_view::npos
                                        ? markup::result_of(r_.result_text)
                                        : markup::result_of(markup::readable_text(r_.result_text));
    const std::string tagged = headers_.value("Result", "*");
    if (tagged == "*")
        headers_.set("Result", marker);
    else if (tagged != marker && is_result_token(tagged))
        builder_.header_error("result tag " + tagged + ", movetext ends " + std::string(marker));
}

void GameParser::begin_movetext() {
    movetext_ = true;
    lx_.in_movetext = true;
    for (const std::string& e : tag_errors_) builder_.header_error(e);
    builder_.start_movetext(headers_);
    for (EarlyComment& c : early_) builder_.comment(std::move(c.text), c.unterminated);
    early_.clear();
}

// The paragraph `t` begins ends this game and begins the next: "1." and a move-shaped word
// once the game has read its first move, or, once its line broke, any text opening a game.
// The index replays the game to know whether it broke.
bool GameParser::next_game_begins(const Token& t) {
    if (t.type == Tok::Tag || t.type == Tok::End) return false;
    switch (classify_paragraph(text_, lx_.shown_offset(t), &paragraph_look_)) {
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

// Passes over the text between games that holds no game (see next_game_start): the game, or
// the comment that may belong to it, is read from there.
void GameParser::look_for_game() {
    const GameStart start = next_game_start(lx_);
    lx_.pos = start.at;
    lx_.pending_suffix = {};
    if (start.passed_prose) {
        early_.clear(); // a comment before prose belongs to no game
        r_.offset = NOT_BEGUN;
        // Past the quote's "}" the quote reads such words as its game's moves.
        if (trial_ && trial_->past_quote) trial_->prose_past_quote = true;
    }
    if (start.comment_from != std::string_view::npos) {
        r_.offset = start.comment_from;
        if (std::string prose = lx_.read_prose(start.comment_from, start.at); !only_list_marks(prose))
            early_.push_back({std::move(prose), false});
    }
    substantive_ = start.opens;
}

// A move number going back to 1 at a line's start with a legal first move, after the game's first
// move, begins the next game ("1. e4 e5 2. Nf3 Nc6" ⏎ "1. d4 d5"): no game's moves start again.
// `lx` is the lexer that read `t`.
bool GameParser::restarts(const Token& t, const Lexer& lx) const {
    return t.numbered && t.number.size() <= 2 && (t.number == "1" || t.number == "1.") &&
           depth_ == 0 && !first_word_ && lx.only_blanks_before(lx.number_at) && legal_first_move(t.text);
}

// A numbered move of the main line whose number is not the game's next, counted as its first
// numbered move counts (a position's move number may be other than its tag's): a page that left
// moves out ("19. Ke2 Bxg1" ⏎ "21. Nxg7"), or a move of another line. It is named and not played.
// Trial readings leave numbers to the moves' legality, as they always have.
bool GameParser::out_of_turn(const Token& t) {
    const Board* board = builder_.board();
    if (!board) return false;
    const int written = move_number_value(t.number);
    if (written < 0 || builder_.line_broken()) return false;
    if (number_shift_ == NO_SHIFT) {
        number_shift_ = written - board->fullmove_number();
        return false;
    }
    const int expected = board->fullmove_number() + number_shift_;
    if (written == expected) return false;
    builder_.out_of_turn(t.number, t.text,
                         written > expected ? "move " + std::to_string(expected) + " missing before it"
                                            : "numbered before the game's move " + std::to_string(expected));
    return true;
}

// After the paragraph of prose from `at` the game's moves go on: the next paragraph opens with a
// comment, a NAG, a side line, or the game's next move (numbered as the game is, or unnumbered).
// Otherwise that paragraph of prose stands between games ("That was the first game.").
bool GameParser::moves_go_on_below(std::uint64_t at) const {
    std::uint64_t line = at;
    for (;;) {
        const std::uint64_t end = text_.find_first_of("\r\n", line);
        if (end == std::string_view::npos) return false;
        line = end + (text_.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        const std::uint64_t content = text_.find_first_not_of(" \t\f\v", line);
        if (content == std::string_view::npos) return false;
        if (text_[content] == '\n' || text_[content] == '\r') break; // a blank line
    }
    Lexer below(text_, line);
    below.in_movetext = true;
    const Token u = below.next();
    switch (u.type) {
    case Tok::Comment: case Tok::Nag: case Tok::Open: return true;
    case Tok::Move: {
        const Board* board = builder_.board();
        if (!board) return false;
        // Words that lead on to the game's next move ("Continued from last week, move 10: 10. f4").
        if (!board->parse_san(u.text))
            return !u.numbered && begins_prose(u.text, text_, u.offset) &&
                   prose_line(text_, u.offset, *board).kind == ProseLine::GoesOn;
        return !u.numbered || move_number_value(u.number) == board->fullmove_number() + number_shift_ ||
               number_shift_ == NO_SHIFT;
    }
    default: return false;
    }
}

// Words (`t` begins prose) end the game before them: after a mate ("4. Qxf7# and that was
// that."), as no move can follow them, lines of prose right above the next game's first move
// ("Here is the second game." ⏎ "1. d4", a player line and an event line), which are that game's,
// and a paragraph of prose after which the moves do not go on, whatever moves it cites ("And
// then 6. Re1 b5 is the main line."). The index replays the game to see them (see read_prose).
bool GameParser::ends_before_words(const Token& t) const {
    if (depth_ != 0 || first_word_ || build_ == Build::Tags) return false;
    const Board* board = builder_.board();
    if (builder_.line_broken() || !board) return false;
    if (board->is_checkmate()) return true;
    if (t.numbered || !lx_.only_blanks_before(t.offset)) return false;
    // Words that lead on to the game's next move carry the game on ("Part two, from move 20:").
    if (prose_line(text_, t.offset, *board).kind == ProseLine::GoesOn) return false;
    if (t.paragraph_start && !moves_go_on_below(t.offset)) return true;
    return restarts_below_prose(t.offset, *board);
}

// The line of prose `at` opens, and the lines of prose right below it, each opening with words
// that do not lead on to the game's next move, are followed at once by a line that starts again
// at "1.". A run of such lines is looked through once: `prose_lines_looked_` is where the last
// look found no restart.
bool GameParser::restarts_below_prose(std::uint64_t at, const Board& board) const {
    if (at < prose_lines_looked_) return false;
    for (std::uint64_t line = at;;) {
        Lexer below(text_, std::min(text_.find_first_of("\r\n", line), text_.size()));
        below.in_movetext = true;
        const Token next = below.next();
        if (!next.paragraph_start && next.type == Tok::Move && restarts(next, below)) return true;
        if (next.paragraph_start || next.type != Tok::Move || next.numbered ||
            !below.only_blanks_before(next.offset) || !begins_prose(next.text, text_, next.offset) ||
            prose_line(text_, next.offset, board).kind == ProseLine::GoesOn) {
            prose_lines_looked_ = next.offset;
            return false;
        }
        line = next.offset;
    }
}

// Prose among the moves from the word `t` (see prose_stretch): kept as a comment where the
// moves read on after it, else its first word is the unreadable move it looks like. Text that
// holds a brace is left to the brace rules (false). The index replays a game that holds prose.
bool GameParser::read_prose(const Token& t) {
    if (build_ == Build::Tags) {
        needs_replay_ = true;
        return true;
    }
    const std::uint64_t begin = lx_.shown_offset(t);
    // Words after the game's first move number stand where its first move should: no line of prose
    // ("1. the pawn goes to d4 *").
    const bool line_start = !(t.numbered && first_word_) && lx_.only_blanks_before(begin);
    ProseStretch prose = prose_stretch(text_, t.offset, line_start, builder_.board());
    // A line of prose that tells the game's next moves ends at the first of them; one that cites
    // moves in a sentence keeps them as its text.
    const ProseLine line = line_start && !t.numbered && builder_.board()
                               ? prose_line(text_, t.offset, *builder_.board())
                               : ProseLine{};
    if (line.kind == ProseLine::GoesOn) prose = {line.end, false, prose.holds_move};
    if (prose.holds_brace) return false;
    if (line.kind == ProseLine::Cites) prose.end = line.end;
    lx_.pos = prose.end;
    lx_.pending_suffix = {};
    if (builder_.line_broken()) return true; // skipped with the rest of the line
    // A list mark or a table cell's bar stops nothing; a move after it is read as a move.
    if (list_mark(t.text) || prose_goes_on(prose, line_start)) {
        if (std::string text = lx_.read_prose(begin, prose.end); !only_list_marks(text))
            builder_.comment(std::move(text), false);
    } else
        builder_.move(t.text);
    return true;
}

// After `prose`, the moves read on: a legal move, a comment, a NAG or a side line
// follows, or the side line it stands in closes. A line of prose may also end the game: its
// result, the next game or the text's end may follow.
bool GameParser::prose_goes_on(const ProseStretch& prose, bool line_of_prose) const {
    Lexer ahead(text_, prose.end);
    ahead.in_movetext = true;
    const Token u = ahead.next();
    const std::uint64_t shown = ahead.shown_offset(u);
    // Words that end the game's text, with no move's shape among them, end it as prose does
    // ("11. Nbd2 Bb7 and White resigned").
    const bool words_at_end = line_of_prose || (!prose.holds_move && !first_word_);
    if (u.paragraph_start && u.type != Tok::End && u.type != Tok::Tag &&
        classify_paragraph(text_, shown, &paragraph_look_) == NextParagraph::NewGame && !first_word_)
        return words_at_end;
    switch (u.type) {
    case Tok::End: case Tok::Tag: return words_at_end;
    case Tok::Result: return line_of_prose;
    case Tok::Close: return depth_ > 0 || line_of_prose;
    case Tok::Move: {
        if (begins_prose(u.text, text_, u.offset)) return line_of_prose || ahead.only_blanks_before(shown);
        const Board* board = builder_.board();
        return board && board->parse_san(u.text).has_value();
    }
    default: return true;
    }
}

// Among a game's tags, lines that open with a word, the last ending in a "}" that no "{" opens,
// with a tag line after them, are the tail of a comment whose "{" stands above the header (left
// open in the game before, or lost): a damage of the header, which goes on after it. Read as a
// comment left open, the quote's "}" there would cut this header in two. The lines end at a
// blank line, a "{" or a line opening with "[": the first word among tags is looked at once, as
// movetext begins there otherwise.
bool GameParser::pass_over_comment_tail(const Token& t) {
    if (!seen_tag_ || movetext_ || depth_ != 0 || !lx_.only_blanks_before(t.offset)) return false;
    // Moves begin a game's movetext: a tail over lines opens with words of prose.
    const bool over_lines = !t.numbered && !move_shaped(t.text);
    std::uint64_t line_end = t.offset;
    std::string_view line;
    for (std::uint64_t from = t.offset;;) {
        line_end = std::min(text_.find_first_of("\r\n", from), text_.size());
        line = trim(text_.substr(from, line_end - from));
        if (line.empty() || line.find('{') != std::string_view::npos || (from > t.offset && line[0] == '['))
            return false;
        if (line.back() == '}') break;
        if (!over_lines) return false;
        from = line_end + (text_.compare(line_end, 2, "\r\n") == 0 ? 2 : 1);
        if (from >= text_.size()) return false;
    }
    Lexer after(text_, line_end);
    after.skip_space();
    if (!opens_tag_pair(text_, after.pos)) return false;
    const std::string_view tail = trim(text_.substr(t.offset, line_end - t.offset));
    tag_errors_.push_back("comment tail among tags: " + excerpt(shown_tag_text(tail)));
    if (trial_ && lx_.quote_close < line_end && !trial_->past_quote_close) {
        trial_->past_quote_close = true;
        trial_->at_quote_close = builder_.counts();
        trial_->brace_splits_tags = true;
    }
    lx_.pos = line_end;
    lx_.pending_suffix = {};
    return true;
}

// A "(" before the game's first move has no move to take back. One that no ")" closes before
// the game ends ("((( 1. c4 *") opens nothing: the run of them is named once, and the moves
// after it are the game's own. The run is looked through once, the first time one comes.
bool GameParser::opens_nothing(const Token& t) {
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
