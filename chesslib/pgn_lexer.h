// The PGN reader's lexer: the tokens of a game's text, and the look at lines that may begin a
// game. Internal to the library.
#pragma once

#include "chesslib/pgn.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace chess::pgn::internal {

enum class Tok { End, Tag, Comment, Open, Close, Nag, Result, Move };

struct Token {
    Tok type = Tok::End;
    std::string_view text; // move text, result, tag name
    std::string value;     // tag value or comment (clean UTF-8)
    int nag = 0;
    // A glyph "+=" glued to a move without a check mark ("Nf3+="): when that move gives check, its
    // "+" is the check mark, and the glyph is "=", this NAG.
    int nag_after_check = 0;
    std::uint64_t offset = 0;
    bool unterminated = false;
    bool well_formed = false; // a tag pair: [Name "value"] whole, the name a PGN symbol
    bool cut_short = false;   // a tag pair without its closing quote or "]"
    bool quoted = false;      // a tag pair whose value opens with a quote
    bool numbered = false;    // a move with its move number before it ("1. e4", "12...Nf3")
    std::string_view number;  // that number as written ("1.", "12...", "3")
    // A blank line (or the start of the text) stands before the token: it begins a paragraph.
    bool paragraph_start = false;
    // A tag line damaged but whole in sense: its "[" lost, or its value broken over lines.
    bool damaged_line = false;
    // A "{" comment that reached a line opening a tag pair before any "}": `body` is where its
    // text begins, `tag_line` where that line begins. The parser decides where it ends.
    bool reaches_tag_line = false;
    std::uint64_t body = 0;
    std::uint64_t tag_line = 0;
};

// The "[" at `p` opens a tag pair: a name, then a quoted value. This is what makes a "[" in the
// moves the start of the next game's tags, and a line in a comment one that may begin a game.
bool opens_tag_pair(std::string_view text, std::uint64_t p);

// The word has the shape of a move, legal or not: SAN, squares ("g1f3"), castling, a null move.
// Text that opens with one reads as a game's moves; prose and a comment's tail do not.
bool move_shaped(std::string_view word);

// A move number: digits, then dots ("12.", "12...", "12…").
bool is_move_number(std::string_view word);
// The value of the digits a move number begins with ("12." is 12), or -1 past any game's length.
int move_number_value(std::string_view number);
// The length of the move number a word begins with ("12." of "12.e4", "5…" of "5…Nbd7"); 0 for none.
std::size_t move_number_length(std::string_view word);
// The word is only a move number's dots ("...", "…"), written apart from its number.
bool only_number_dots(std::string_view word);

// The first "}" of `text` at or after `from` (the text's size when there is none). A search
// covers only text that no search before it covered, so however many comments ask, and in
// whatever order, no byte is searched twice.
std::uint64_t first_brace(std::string_view text, std::uint64_t from, BraceSearch& searched);

// A damaged tag line's text as an error names it: each line end shown as "⏎".
std::string shown_tag_text(std::string_view raw);

struct Lexer {
    Lexer(std::string_view t, std::uint64_t p) : text(t), pos(p) {}
    std::string_view text;
    std::uint64_t pos;
    // In movetext a "[" that opens no tag pair is text ("[%clk 0:01:00]", "[sic]").
    bool in_movetext = false;
    // The glyphs of the last word ("!?" of "e4!?", "!+=" of "e4!+="), handed out one by one as the
    // next tokens; whether they follow a move without a check mark.
    std::uint64_t pending_offset = 0;
    std::string_view pending_suffix;
    bool pending_after_bare_move = false;
    // Set while a trial reads a comment as left open. Its quote's "}" stands at `quote_close`,
    // the first "}" after every "{" before it, so each such comment runs to it, and a stray "}"
    // there is noted.
    std::uint64_t quote_close = std::string_view::npos;
    bool passed_quote_close = false;
    // Set while a trial reads past the quote's "}": the next comment that reaches a tag line is
    // read as PGN reads it, to its first "}" (found through `braces`), when the text holds one.
    // Only one is, so that a trial reads a bounded stretch; at the next the trial ends.
    BraceSearch* braces = nullptr;
    // Where the first move number passed over stood: movetext begins there, though no token
    // shows it.
    std::uint64_t first_move_number = std::string_view::npos;

    Token next();
    // Where the move number passed over just before the token next() returned stands (npos for
    // none): a game without tags begins there.
    std::uint64_t number_at = std::string_view::npos;
    // Where the token next() just returned begins as the text shows it: at its move number when
    // it has one.
    std::uint64_t shown_offset(const Token& t) const { return t.numbered ? number_at : t.offset; }
    // Skips white space (no-break spaces too), BOMs of files joined end to end, and "%" lines;
    // `blank_line_passed` tells whether a blank line was among them.
    void skip_space();
    bool blank_line_passed = false;
    std::string read_comment_body(std::uint64_t begin, std::uint64_t end) const;
    // Prose between `begin` and `end` as a comment keeps it: without the markup around its words.
    std::string read_prose(std::uint64_t begin, std::uint64_t end) const;
    // A "{" comment's text from `begin` was cut, and another file joined on: in its first
    // paragraph (before a blank line, "{" or "}"), a line ends in a whole tag pair after other
    // text, and a line opening a tag pair follows it. Where that pair begins (npos for none).
    std::uint64_t joined_header_in_comment(std::uint64_t begin) const;
    // The tag pair whose "[" is at `p`: where it ends; `t` gets its name, value and form.
    std::uint64_t tag_end(std::uint64_t p, Token& t) const;
    std::uint64_t trailing_junk_end(std::uint64_t end) const;

    // A tag line that lost its "[", from the name at `p`: a quoted value (perhaps broken over
    // lines) and its "]" ending the line. Where it ends (npos when the line is no such thing);
    // `t` gets the pair.
    std::uint64_t unbracketed_tag_end(std::uint64_t p, Token& t) const;
    // Only blanks, form feeds, BOMs or e-mail quote marks stand between the start of its line and `p`.
    bool only_blanks_before(std::uint64_t p) const;
    // Only white space stands between the text's start or a blank line and `p`: a paragraph
    // begins there, as `blank_line_passed` tells when the lexer passes that space.
    bool blank_line_before(std::uint64_t p) const;

private:
    // The "[" at `p` begins text in brackets, no tag: it closes on its line with no quote before
    // its "]" ("[Figure 2]", "[club-list] Re: ..."). Such a line is a caption or a subject line,
    // kept as a comment, and the games below it read.
    bool bracket_text_line(std::uint64_t p) const;
    // The "[" at `p` is followed at once by a name, a blank and a quote, as a tag pair is written.
    bool name_then_quote(std::uint64_t p) const;
    // `t` becomes the first of the pending glyphs, as its NAG.
    void pending_nag(Token& t);
    // `t`, at the pending glyphs of a word of glyphs alone, becomes their first NAG; right after a
    // move number standing alone ("2... >= Bxg4") the glyphs are the move's after it, and `t` that
    // move, with the number (glyphs_before_move).
    void glyphs_alone(Token& t);
    bool glyphs_before_move(Token& t);
    bool at_line_start(std::uint64_t p) const;
    std::uint64_t line_after(std::uint64_t at) const;
    // The line from `line` is a tag line that lost its "[", and a line opening a tag pair
    // follows it: a header begins there as surely as at a whole tag line.
    bool damaged_tag_line_before_tags(std::uint64_t line) const;
    std::uint64_t joined_tag_pair(std::uint64_t from, std::uint64_t next_line) const;
    std::uint64_t broken_value_end(std::uint64_t line_end) const;
    std::string joined_value(std::string_view first, std::uint64_t line_end, std::uint64_t close) const;
    void comment(std::uint64_t begin, Token& t);
};

} // namespace chess::pgn::internal
