// What a copy of a page, a post or an e-mail leaves around a game's moves, and where it ends:
// e-mail quote marks, HTML tags and entities, markdown emphasis and code marks, forum tags in
// brackets, lines and runs of stars, list bullets and signature lines. The lexer asks here only
// where a byte that can begin markup stands, so that it and the paragraph rules see the moves
// and the prose; a sound PGN file holds none of these bytes among its moves but "*" and "[".
// Also the shapes people type for results, black-move marks, clock times and evaluations.
// Internal to the library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace chess::pgn::internal::markup {

// Past e-mail quote marks from `at`, a line's start: ">" and blanks, nested or not ("> > ",
// ">>"). `at` itself where none stands.
std::uint64_t past_quote_marks(std::string_view text, std::uint64_t at);

// Only blanks (no-break spaces and BOMs too) and markup stand between the start of its line and
// `p` ("> ", "<p>", "[pgn]", "**"): a person sees the line begin at `p`.
bool only_markup_before(std::string_view text, std::uint64_t p);

// A result written with entities for its dash or halves ("1&ndash;0", "&frac12;-&frac12;") from
// `from`, reaching past `at`: where it ends; `from` where there is none.
std::uint64_t entity_dash_result_end(std::string_view text, std::uint64_t from, std::uint64_t at);

// The markup that begins at `at` and where it ends (`at` itself where the text there is none):
// an HTML tag ("<p>", "</b>", "<br/>", "<!-- -->"), an HTML entity ("&nbsp;", "&#8230;"), a
// run of backticks (a code fence, "```pgn", with the rest of its line), underscores of
// emphasis, a forum tag ("[game]", "[/game]", "[b]", "[url=...]"), and where `line_start` tells
// that only markup stands before `at` on its line, a chat line's time ("[19:02]") or a signature
// line ("-- " alone on its line, or "--" with a line of words, a name, right below it).
std::uint64_t markup_end(std::string_view text, std::uint64_t at, bool line_start);

// The ";" at `at` ends an HTML entity ("&amp;"): no comment begins there.
bool ends_entity(std::string_view text, std::uint64_t at);

// The "*" at `at` as markup: a run of stars, a line of stars ("* * *"), a list bullet ("* "
// before text at a line's start), or emphasis ("*e4*", "*r n b q k b n r*", a star glued to a
// word that is no move). Where it ends; `at` itself where the star stands as a result stands:
// alone, or glued to the end of a move ("e6*"). `line_start`: only blanks and quote marks
// stand before it on its line.
std::uint64_t star_markup_end(std::string_view text, std::uint64_t at, bool line_start);

// Prose read among or before the moves, as a comment keeps it: its words without the markup
// around them ("<i>the usual</i>" is "the usual", "&amp;" is "&", a quoted line loses its ">").
std::string readable_text(std::string_view prose);

// A clock time ("9:58", "1:02:33", "0:45.2") or an evaluation ("+0.3", "-1.25", "+5"): text
// that stands among the moves as a comment on the move before it.
bool clock_or_evaluation(std::string_view word);
// "(9:58)", "(+0.25)" at `at`: where it ends, and in `inner` its text; `at` where it is no such.
std::uint64_t parenthesized_annotation(std::string_view text, std::uint64_t at, std::string_view& inner);

// The word may be a result: it begins as one does. Every word of the moves is asked.
inline bool may_be_result(std::string_view w) {
    if (w.size() < 3 || (w[0] != '1' && w[0] != '0' && w[0] != '\xC2')) return false;
    switch (w[1]) {
    case '-': case '/': case ':': case '\xBD': case '\xE2': return true;
    default: return false;
    }
}

// The result a word stands for as people type it ("1-0", "1-0.", "1–0", "0—1", "½-½", "1/2-1/2",
// a colon for the dash as in "0:1", "*"), as PGN writes it; empty for none.
std::string_view result_of(std::string_view word);

// The width of a black-move mark at `at` as some type it, the ellipsis U+2026; 0 for none.
inline std::size_t ellipsis_width(std::string_view s, std::size_t at) {
    return at + 2 < s.size() && s[at] == '\xE2' && s[at + 1] == '\x80' && s[at + 2] == '\xA6' ? 3 : 0;
}

} // namespace chess::pgn::internal::markup
