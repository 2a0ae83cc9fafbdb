#include "chesslib/pgn_lexer.h"

#include "chesslib/pgn_markup.h"
#include "chesslib/text_utils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace chess::pgn::internal {

using detail::line_blank_width;
using detail::normalize_newlines;
using detail::skip_line_blanks;
using detail::trim;
using detail::valid_utf8;

namespace {

// The glyphs writers put after a move for a NAG, glued ("e4!?") or as words of their own ("+="):
// the notation panel's, and the other usual ones.
struct Glyph {
    std::string_view text;
    int nag;
};

constexpr Glyph GLYPHS[] = {
    {"!", 1},           {"?", 2},           {"!!", 3},          {"??", 4},          {"!?", 5},
    {"?!", 6},          {"\u25A1", 7},      {"=", 10},          {"\u221E", 13},     {"+=", 14},
    {"\u2A72", 14},     {"=+", 15},         {"\u2A71", 15},     {"\u00B1", 16},     {"\u2213", 17},
    {"+-", 18},         {"+\u2212", 18},    {"-+", 19},         {"\u2212+", 19},    {"\u2A00", 22},
    {"\u2299", 22},     {"\u27F3", 32},     {"\u2191", 36},     {"\u2192", 40},     {"\u21C6", 132},
    {"\u2206", 140},    {"\u0394", 140},    {"\u2313", 142},
    // As people type them on a keyboard.
    {"+/=", 14},        {">=", 14},         {"=/+", 15},        {"<=", 15},         {"+/-", 16},
    {"-/+", 17},
};

bool is_lead_byte(char c) { return static_cast<unsigned char>(c) >= 0xC0; }
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The glyphs made of "+", "-" and "=" are also check marks, castling and promotion signs.
bool is_sign(char c) { return c == '+' || c == '-' || c == '='; }

bool is_sign_or_mark(char c) {
    switch (c) {
    case '+': case '-': case '=': case '!': case '?': return true;
    default: return false;
    }
}

// What a glyph may begin and end with: a sign, "!" or "?", or a character of several bytes; a
// typed one (">=", "<=") may begin with a comparison too.
bool may_begin_glyph(char c) { return is_sign_or_mark(c) || is_lead_byte(c) || c == '>' || c == '<'; }
bool may_end_glyph(char c) { return is_sign_or_mark(c) || is_continuation_byte(c); }

// The longest glyph `s` begins with, or nullptr.
const Glyph* glyph_at(std::string_view s) {
    const Glyph* found = nullptr;
    if (s.empty() || !may_begin_glyph(s[0])) return found;
    for (const Glyph& g : GLYPHS)
        if (g.text[0] == s[0] && s.substr(0, g.text.size()) == g.text && (!found || g.text.size() > found->text.size()))
            found = &g;
    return found;
}

bool only_glyphs(std::string_view s) {
    while (!s.empty()) {
        const Glyph* g = glyph_at(s);
        if (!g) return false;
        s.remove_prefix(g->text.size());
    }
    return true;
}

bool is_check_mark(char c) { return c == '+' || c == '#'; }

std::string_view without_check_marks(std::string_view word) {
    while (!word.empty() && is_check_mark(word.back())) word.remove_suffix(1);
    return word;
}

bool ends_in_en_passant_mark(std::string_view word) {
    const std::size_t n = word.size();
    return (n >= 4 && word.substr(n - 4) == "e.p.") || (n >= 2 && word[n - 1] == 'p' && word[n - 2] == 'e');
}

// Some writers mark en-passant captures: "exd6 e.p.", "exd6e.p.", "exd6 ep" or "exd6ep", and a
// check mark may follow the mark ("exd6e.p.+"). The word without such a mark at its end, nor the
// check marks after it: "exd6" of "exd6e.p." and of "exd6ep+", nothing of "ep" and of "e.p.+".
std::string_view without_en_passant_mark(std::string_view word) {
    const std::string_view marked = without_check_marks(word);
    // Every word passes here; most end in a square or a piece letter, and no mark.
    if (marked.empty() || (marked.back() != 'p' && marked.back() != '.') || !ends_in_en_passant_mark(marked))
        return word;
    return marked.substr(0, marked.size() - (marked.back() == '.' ? 4 : 2));
}

// A comma or a full stop after a move, as web pages put them ("1. f3, e5", "4. Qxf7#."), is
// punctuation and no part of the move; the full stop that ends an "e.p." mark is the mark's.
std::string_view without_punctuation(std::string_view word) {
    while (!word.empty() && (word.back() == ',' || (word.back() == '.' && !ends_in_en_passant_mark(word))))
        word.remove_suffix(1);
    return word;
}

// The text ends as a move does, perhaps with check marks or an en-passant mark: with a square, a
// promotion piece, castling or a null move. Only after such text does a glued "=" or "+-" read as
// a glyph.
bool ends_as_move(std::string_view m) {
    m = without_check_marks(without_en_passant_mark(m));
    if (m.size() < 2) return false;
    const char last = m.back(), before = m[m.size() - 2];
    const bool after_rank = before == '=' || (before >= '1' && before <= '8');
    switch (last) {
    case 'Q': case 'R': case 'B': case 'N': case 'q': case 'r': case 'b': case 'n': return after_rank;
    case 'O': case 'o': case '0': return true; // "O-O", "0-0-0", and the null moves "0000" and "Z0"
    case '-': return m == "--";
    default: return last >= '1' && last <= '8' && before >= 'a' && before <= 'h';
    }
}

// Where the glyphs glued to the end of `word` begin: 0 when the word is glyphs alone, its size
// when it ends in none. Of the readings the shortest move wins, so that "e4+=" is "e4" and "+="
// (see Token::nag_after_check for the other reading).
std::size_t glyphs_begin(std::string_view word) {
    // Most words end in a letter or digit, or in a check mark after one, and hold no glyph.
    if (word.empty() || !may_end_glyph(word.back())) return word.size();
    if (word.size() >= 2 && word.back() == '+' && std::isalnum(static_cast<unsigned char>(word[word.size() - 2])))
        return word.size();
    if (only_glyphs(word)) return 0;
    // Glyphs glued to a move take no more than this.
    constexpr std::size_t LONGEST = 24;
    for (std::size_t at = word.size() > LONGEST ? word.size() - LONGEST : 1; at < word.size(); ++at) {
        const std::string_view glyphs = word.substr(at);
        if (only_glyphs(glyphs) && (!is_sign(glyphs[0]) || ends_as_move(word.substr(0, at)))) return at;
    }
    return word.size();
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A word processor's quotes around a tag's value ("[White “Brown, A.”]"): the width of U+201C
// (OPENING) or U+201D (CLOSING) at `at`, 0 for anything else.
constexpr char OPENING = '\x9C', CLOSING = '\x9D';
std::size_t curly_quote_width(std::string_view s, std::uint64_t at, char which) {
    return at + 2 < s.size() && s[at] == '\xE2' && s[at + 1] == '\x80' && s[at + 2] == which ? 3 : 0;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// What ends a word: white space and the characters that begin or end another token. A table,
// since every byte of the moves is looked up in it.
constexpr std::array<bool, 256> DELIMITERS = [] {
    std::array<bool, 256> table{};
    for (const char c : std::string_view(" \t\n\r\f\v{}()[];$\"*<&`")) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool is_delimiter(char c) { return DELIMITERS[static_cast<unsigned char>(c)]; }

// What ends a word of the moves: a delimiter, and the underscores of emphasis ("__Nf3__"), which
// a tag's name may hold.
constexpr std::array<bool, 256> WORD_DELIMITERS = [] {
    std::array<bool, 256> table = DELIMITERS;
    table['_'] = true;
    return table;
}();

bool is_symbol(std::string_view name) {
    if (name.empty() || !std::isalnum(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '+' && c != '#' && c != '=' && c != ':' &&
            c != '-')
            return false;
    return true;
}

bool is_no_break_space(std::string_view text, std::uint64_t at) {
    return text[at] == '\xC2' && at + 1 < text.size() && text[at + 1] == '\xA0';
}

// Past blanks on a line: spaces, tabs and no-break spaces.
std::uint64_t skip_blanks(std::string_view text, std::uint64_t at) {
    for (; at < text.size(); ++at) {
        if (is_no_break_space(text, at)) ++at;
        else if (!is_blank(text[at])) break;
    }
    return at;
}

// The end of the word at `at`, a tag's name say: at a delimiter or a no-break space.
std::uint64_t word_end(std::string_view text, std::uint64_t at) {
    while (at < text.size() && !is_delimiter(text[at]) && !is_no_break_space(text, at)) ++at;
    return at;
}

} // namespace

int move_number_value(std::string_view number) {
    int n = 0;
    for (char c : number) {
        const unsigned digit = static_cast<unsigned char>(c) - unsigned('0');
        if (digit > 9) break;
        if (n > 100000) return -1;
        n = n * 10 + static_cast<int>(digit);
    }
    return n;
}

namespace {

// The word is a move number written with a colon ("Move 2: Nf3"): its digits end at `digits`, and
// the colon ends the word.
bool numbered_with_colon(std::string_view word, std::size_t digits) {
    return digits > 0 && digits + 1 == word.size() && word[digits] == ':';
}

// Past the dots of a move number from `at`, full stops or ellipses ("12.", "12...", "12…").
std::size_t past_number_dots(std::string_view word, std::size_t at) {
    for (;;) {
        if (at < word.size() && word[at] == '.') ++at;
        else if (const std::size_t w = markup::ellipsis_width(word, at)) at += w;
        else return at;
    }
}

} // namespace

bool is_move_number(std::string_view word) {
    std::size_t i = 0;
    while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i;
    return i > 0 && i < word.size() && (past_number_dots(word, i) == word.size() || numbered_with_colon(word, i));
}

bool only_number_dots(std::string_view word) { return !word.empty() && past_number_dots(word, 0) == word.size(); }

std::size_t move_number_length(std::string_view word) {
    std::size_t i = 0;
    while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i;
    const std::size_t end = past_number_dots(word, i);
    return i > 0 && end > i ? end : 0;
}

namespace {

// What a character may be in a move's text, looked up in one step: every word of the movetext
// passes through move_shaped.
enum MoveChar : unsigned char { PIECE_LETTER = 1, FILE_LETTER = 2, RANK_DIGIT = 4, MOVE_SUFFIX = 8, CAPTURE_MARK = 16, PROMOTION_LETTER = 32 };

constexpr std::array<unsigned char, 256> move_char_table() {
    std::array<unsigned char, 256> table{};
    for (char c : std::string_view("KQRBNP")) table[static_cast<unsigned char>(c)] |= PIECE_LETTER;
    for (char c = 'a'; c <= 'h'; ++c) table[static_cast<unsigned char>(c)] |= FILE_LETTER;
    for (char c = '1'; c <= '8'; ++c) table[static_cast<unsigned char>(c)] |= RANK_DIGIT;
    for (char c : std::string_view("+#!?")) table[static_cast<unsigned char>(c)] |= MOVE_SUFFIX;
    for (char c : std::string_view("x:-")) table[static_cast<unsigned char>(c)] |= CAPTURE_MARK;
    for (char c : std::string_view("QRBNqrbn")) table[static_cast<unsigned char>(c)] |= PROMOTION_LETTER;
    return table;
}
constexpr std::array<unsigned char, 256> MOVE_CHARS = move_char_table();

bool is_a(char c, MoveChar kind) { return (MOVE_CHARS[static_cast<unsigned char>(c)] & kind) != 0; }

} // namespace

bool move_shaped(std::string_view word) {
    while (!word.empty() && is_a(word.back(), MOVE_SUFFIX)) word.remove_suffix(1);
    if (word.empty()) return false;
    // The texts of castling and null moves, and figurines, are looked at only where the word
    // begins as they do.
    std::size_t i = 0;
    if (is_a(word[0], PIECE_LETTER)) {
        i = 1;
    } else if (!is_a(word[0], FILE_LETTER)) {
        i = figurine_width(word);
        bool long_side = false;
        if (!i) return is_null_move_text(word) || is_castling_text(word, long_side);
    }
    // [piece] [file] [rank] [x : -] square [[=] promotion]
    const std::size_t n = word.size();
    const std::size_t from = i;
    if (i < n && is_a(word[i], FILE_LETTER)) ++i;
    if (i < n && is_a(word[i], RANK_DIGIT)) ++i;
    if (i < n && is_a(word[i], CAPTURE_MARK)) ++i;
    if (i + 1 < n && is_a(word[i], FILE_LETTER) && is_a(word[i + 1], RANK_DIGIT)) {
        i += 2;
    } else if (i >= from + 2 && is_a(word[i - 2], FILE_LETTER) && is_a(word[i - 1], RANK_DIGIT)) {
        // the square was read as the from-square: "e4", "Nf3"
    } else {
        return false;
    }
    if (i < n && word[i] == '=') ++i;
    if (i < n && is_a(word[i], PROMOTION_LETTER)) ++i;
    else if (i < n) i += figurine_width(word.substr(i));
    return i == n;
}

// The line from `line` (blanks skipped) is a tag line that lost its "[" (`Event "Vienna"]`).
bool is_unbracketed_tag_line(std::string_view text, std::uint64_t line) {
    Token pair;
    return Lexer(text, line).unbracketed_tag_end(line, pair) != std::string_view::npos;
}

// Past the white space between the parts of a tag pair from `at`: line breaks too, as the import
// format allows, though never into a line that begins a tag of its own: one that opens with a
// "[", or a tag line that lost its "[".
std::uint64_t skip_pair_space(std::string_view text, std::uint64_t at) {
    for (;;) {
        at = skip_blanks(text, at);
        if (at >= text.size() || !is_line_end(text[at])) return at;
        std::uint64_t line = at;
        while (line < text.size() && is_space(text[line])) ++line;
        if (line < text.size() && (text[line] == '[' || is_unbracketed_tag_line(text, line))) return at;
        at = line;
    }
}

bool opens_tag_pair(std::string_view text, std::uint64_t p) {
    if (p >= text.size() || text[p] != '[') return false;
    const std::uint64_t name = skip_pair_space(text, p + 1);
    std::uint64_t at = name;
    at = word_end(text, at);
    if (!is_symbol(text.substr(name, at - name))) return false;
    at = skip_pair_space(text, at);
    return at < text.size() && (text[at] == '"' || curly_quote_width(text, at, OPENING));
}

namespace {

// The line from `line` opens a tag pair; blanks, form feeds and BOMs may stand before it.
bool is_tag_line(std::string_view text, std::uint64_t line) {
    return opens_tag_pair(text, skip_line_blanks(text, line));
}

} // namespace

std::uint64_t first_brace(std::string_view text, std::uint64_t from, BraceSearch& searched) {
    auto& covered = searched.covered;
    auto next = covered.upper_bound(from);
    if (next != covered.begin() && from <= std::prev(next)->second) return std::prev(next)->second;
    const std::uint64_t limit = next == covered.end() ? text.size() : next->first;
    const std::size_t at = text.substr(0, limit).find('}', from);
    std::uint64_t found = at == std::string_view::npos ? limit : at;
    if (found == limit && next != covered.end()) {
        found = next->second;
        covered.erase(next);
    }
    covered[from] = found;
    return found;
}

bool Lexer::at_line_start(std::uint64_t p) const { return p == 0 || is_line_end(text[p - 1]); }

bool Lexer::name_then_quote(std::uint64_t p) const {
    std::uint64_t at = p + 1;
    auto name_char = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    while (at < text.size() && name_char(text[at])) ++at;
    return at > p + 1 && at + 1 < text.size() && text[at] == ' ' && text[at + 1] == '"';
}

bool Lexer::bracket_text_line(std::uint64_t p) const {
    // Closed on its line, with no quote in it: "[Figure 2]", "[club-list] Re: last night's game".
    for (std::uint64_t at = p + 1; at < text.size(); ++at) {
        switch (text[at]) {
        case ']': return true;
        case '"': case '[': case '\n': case '\r': return false;
        case '\xE2':
            if (curly_quote_width(text, at, OPENING) || curly_quote_width(text, at, CLOSING)) return false;
            break;
        default: break;
        }
    }
    return false;
}

bool Lexer::only_blanks_before(std::uint64_t p) const { return markup::only_markup_before(text, p); }

namespace {

// The "]" that may close a tag pair at `at`: blanks, "]", then only blanks to the line's end.
// Returns the offset after the "]", or npos.
std::uint64_t closing_bracket_end(std::string_view text, std::uint64_t at) {
    at = skip_blanks(text, at);
    if (at >= text.size() || text[at] != ']') return std::string_view::npos;
    const std::uint64_t end = at + 1;
    at = skip_blanks(text, end);
    return at >= text.size() || is_line_end(text[at]) ? end : std::string_view::npos;
}

} // namespace

std::string shown_tag_text(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (!is_line_end(raw[i])) {
            out += raw[i];
            continue;
        }
        out += "\xE2\x8F\x8E"; // U+23CE
        while (i + 1 < raw.size() && is_line_end(raw[i + 1])) ++i;
    }
    return valid_utf8(out);
}

// A tag line that lost its "[": a name at the start of a line, blanks, a quoted value on that
// line, then its "]" and nothing more. Returns where it ends (npos when the line is no such
// thing); `t` gets the pair.
std::uint64_t Lexer::unbracketed_tag_end(std::uint64_t p, Token& t) const {
    std::uint64_t at = p;
    at = word_end(text, at);
    const std::string_view name = text.substr(p, at - p);
    if (!is_symbol(name) || is_result_token(name)) return std::string_view::npos;
    at = skip_blanks(text, at);
    if (at >= text.size() || text[at] != '"') return std::string_view::npos;
    std::string value;
    for (++at; at < text.size() && text[at] != '"' && !is_line_end(text[at]); ++at) {
        if (text[at] == '\\' && at + 1 < text.size() && (text[at + 1] == '"' || text[at + 1] == '\\')) ++at;
        value += text[at];
    }
    if (at < text.size() && is_line_end(text[at])) {
        // Its value broken over lines as well.
        const std::uint64_t close = broken_value_end(at);
        if (close == std::string_view::npos) return close;
        value = joined_value(value, at, close);
        at = close;
    }
    if (at >= text.size()) return std::string_view::npos;
    const std::uint64_t end = closing_bracket_end(text, at + 1);
    if (end == std::string_view::npos) return std::string_view::npos;
    t.text = name;
    t.value = valid_utf8(value);
    t.quoted = true;
    t.well_formed = true;
    t.damaged_line = true;
    return end;
}

namespace {

// Past the line end at `at`: one line end of any convention (LF, CR LF, CR, CR CR LF, LF CR), or
// npos when the run of line-end characters there makes a blank line.
std::uint64_t past_one_line_end(std::string_view text, std::uint64_t at) {
    int lf = 0, cr = 0;
    for (; at < text.size() && is_line_end(text[at]); ++at) (text[at] == '\n' ? lf : cr)++;
    return lf == 1 || (lf == 0 && cr == 1) ? at : std::string_view::npos;
}

} // namespace

// A quoted tag value that ran to the end of its line at `line_end`: when the value goes on over
// the next lines (a line break put inside it) and closes there with its quote and "]", the rest
// of that line blank, the offset of that closing quote; npos otherwise. A line that is blank,
// opens with "[" or holds a bracket or brace is no part of a value.
std::uint64_t Lexer::broken_value_end(std::uint64_t line_end) const {
    constexpr int MAX_LINES = 3;
    std::uint64_t at = line_end;
    for (int line = 0; line < MAX_LINES; ++line) {
        at = past_one_line_end(text, at);
        if (at == std::string_view::npos) return at;
        const std::uint64_t begin = skip_line_blanks(text, at);
        if (begin >= text.size() || is_line_end(text[begin])) return std::string_view::npos;
        for (at = begin; at < text.size() && !is_line_end(text[at]); ++at) {
            const char c = text[at];
            if (c == '[' || c == ']' || c == '{' || c == '}') return std::string_view::npos;
            if (c == '"') return closing_bracket_end(text, at + 1) == std::string_view::npos ? std::string_view::npos : at;
        }
    }
    return std::string_view::npos;
}

// The value `first` (up to its line's end at `line_end`) read on to its closing quote at `close`,
// each line break a space.
std::string Lexer::joined_value(std::string_view first, std::uint64_t line_end, std::uint64_t close) const {
    std::string value(trim(first));
    std::string_view rest = text.substr(line_end, close - line_end);
    while (!rest.empty()) {
        const std::size_t line = rest.find_first_not_of("\r\n");
        if (line == std::string_view::npos) break;
        rest.remove_prefix(line);
        const std::size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
        value += ' ';
        value += trim(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    return valid_utf8(value);
}

bool Lexer::blank_line_before(std::uint64_t p) const {
    int lf = 0, cr = 0;
    for (;;) {
        if (lf >= 2 || (lf == 0 && cr >= 2)) return true;
        if (p == 0) return true;
        if (is_line_end(text[p - 1])) {
            (text[p - 1] == '\n' ? lf : cr)++;
            --p;
        } else if (is_space(text[p - 1]) || text[p - 1] == '>') { // quote marks too
            --p;
        } else if (line_blank_width(text, p - 1) == 1) {
            --p;
        } else if (p >= 2 && line_blank_width(text, p - 2) == 2) {
            p -= 2;
        } else if (p >= 3 && line_blank_width(text, p - 3) == 3) {
            p -= 3;
        } else {
            return false;
        }
    }
}

void Lexer::skip_space() {
    // Line ends since the last line that held something: two of them, or two CRs alone (old Mac
    // files), make a blank line, whatever convention the file's line ends follow (CR CR LF, LF CR).
    int lf = 0, cr = 0;
    blank_line_passed = pos == 0;
    while (pos < text.size() && text[pos] == ' ') ++pos; // most words stand one space apart
    while (pos < text.size()) {
        if (is_line_end(text[pos])) {
            (text[pos] == '\n' ? lf : cr)++;
            ++pos;
            if (lf >= 2 || (lf == 0 && cr >= 2)) blank_line_passed = true;
        } else if (is_space(text[pos])) {
            ++pos;
        } else if (const std::size_t blank = line_blank_width(text, pos)) { // a BOM, a no-break space
            pos += blank;
        } else if (text[pos] == '%' && at_line_start(pos)) {
            while (pos < text.size() && !is_line_end(text[pos])) ++pos;
            lf = cr = 0;
        } else {
            break;
        }
    }
}

std::string Lexer::read_comment_body(std::uint64_t begin, std::uint64_t end) const {
    return normalize_newlines(trim(text.substr(begin, end - begin)));
}

std::string Lexer::read_prose(std::uint64_t begin, std::uint64_t end) const {
    return markup::readable_text(read_comment_body(begin, end));
}

// The "{" comment whose text begins at `begin`: up to its "}", unless a line that opens a
// tag pair comes first; then `t` says so and the parser decides (see decide_comment).
void Lexer::comment(std::uint64_t begin, Token& t) {
    t.type = Tok::Comment;
    // Only a trial reading sets quote_close, and it has no use for the comment's text.
    if (quote_close != std::string_view::npos && begin <= quote_close) {
        pos = quote_close + 1;
        return;
    }
    for (std::uint64_t at = begin;;) {
        at = text.find_first_of("}\n\r", at);
        if (at == std::string_view::npos) {
            t.unterminated = true;
            t.value = read_comment_body(begin, text.size());
            pos = text.size();
            return;
        }
        if (text[at] == '}') {
            t.value = read_comment_body(begin, at);
            pos = at + 1;
            return;
        }
        ++at;
        if (is_tag_line(text, at) || damaged_tag_line_before_tags(at)) {
            if (braces) {
                const std::uint64_t close = first_brace(text, at, *braces);
                braces = nullptr;
                if (close < text.size()) {
                    pos = close + 1;
                    return;
                }
            }
            t.reaches_tag_line = true;
            t.body = begin;
            t.tag_line = at;
            pos = at;
            return;
        }
    }
}

// The start of the line after the line end at `at`.
std::uint64_t Lexer::line_after(std::uint64_t at) const {
    while (at < text.size() && is_line_end(text[at])) ++at;
    return at;
}

bool Lexer::damaged_tag_line_before_tags(std::uint64_t line) const {
    const std::uint64_t p = skip_line_blanks(text, line);
    if (p >= text.size() || !std::isalpha(static_cast<unsigned char>(text[p]))) return false;
    Token pair;
    const std::uint64_t end = unbracketed_tag_end(p, pair);
    return end != std::string_view::npos && is_tag_line(text, line_after(end));
}

std::uint64_t Lexer::joined_header_in_comment(std::uint64_t begin) const {
    for (std::uint64_t line = begin; line < text.size();) {
        const std::uint64_t end = std::min(text.find_first_of("{}\r\n", line), text.size());
        if (end == text.size() || !is_line_end(text[end])) return std::string_view::npos;
        const std::uint64_t next = past_one_line_end(text, end);
        if (next == std::string_view::npos) return next; // a blank line ends the paragraph
        // A tag line with another glued on ("[White "W, [Black "X"]") is a header's line cut and
        // joined, not the comment's: a comment left open has ended before it.
        if (is_tag_line(text, next) && !is_tag_line(text, line)) {
            const std::uint64_t join = joined_tag_pair(line, next);
            if (join < next) return join;
        }
        line = next;
    }
    return std::string_view::npos;
}

// The comment's text [from, next_line) ends in a whole tag pair that stands alone to its line's
// end, after other text: the file was cut there and another one joined on, and that pair begins
// the joined file's header. Where it begins; `next_line` when there is none.
std::uint64_t Lexer::joined_tag_pair(std::uint64_t from, std::uint64_t next_line) const {
    for (std::uint64_t at = text.find('[', from); at < next_line; at = text.find('[', at + 1)) {
        if (skip_line_blanks(text, from) == at || !opens_tag_pair(text, at)) continue;
        Token pair;
        const std::uint64_t end = tag_end(at, pair);
        const bool alone = text.substr(end, next_line - end).find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
        if (pair.well_formed && !pair.damaged_line && alone) return at;
    }
    return next_line;
}

// After a tag pair that ends at `end`, the rest of its line holds text that begins no movetext,
// tag or comment ("[Event "X"] junk"): that text is the tag line's damage, and the header goes on.
// Where the damaged line ends (`end` when nothing of the kind follows).
std::uint64_t Lexer::trailing_junk_end(std::uint64_t end) const {
    const std::uint64_t at = skip_line_blanks(text, end); // a BOM too: another file joined on
    if (at >= text.size() || is_line_end(text[at]) || std::strchr("[{;()$*", text[at])) return end;
    const std::string_view word = text.substr(at, word_end(text, at) - at);
    if (!word.empty() && (is_move_number(word) || move_shaped(word) || is_result_token(word))) return end;
    std::uint64_t line_end = at;
    while (line_end < text.size() && !is_line_end(text[line_end])) ++line_end;
    // A brace there belongs to a comment, which closes or opens on this line ("[Site "S"]}").
    if (text.substr(at, line_end - at).find_first_of("{}") != std::string_view::npos) return end;
    return line_end;
}

// The tag pair whose "[" is at `p`: [Name "value"]. One that is not whole ends at its "]"
// when that comes first, else it is cut short and ends at the next "[" or its line's end, so
// that a file cut inside its tags and joined to the next one keeps the next one's tags.
// Returns where it ends; `t` gets its name, value and form.
std::uint64_t Lexer::tag_end(std::uint64_t p, Token& t) const {
    auto line_end = [&](std::uint64_t at) { return at >= text.size() || is_line_end(text[at]); };
    // Over line breaks only to a whole pair: a "[" with no name and value after it on its line is
    // a pair cut short, which ends at its line's end.
    auto skip_space = [&](std::uint64_t at) {
        at = skip_blanks(text, at);
        return line_end(at) && at < text.size() && opens_tag_pair(text, p) ? skip_pair_space(text, at) : at;
    };
    std::uint64_t at = skip_space(p + 1);
    const std::uint64_t name_begin = at;
    at = word_end(text, at);
    const std::string_view name = text.substr(name_begin, at - name_begin);
    at = skip_space(at);
    const bool straight = at < text.size() && text[at] == '"';
    const std::size_t curly = straight ? 0 : curly_quote_width(text, at, OPENING);
    const bool quoted = straight || curly;
    const std::uint64_t value_begin = quoted ? at + (curly ? curly : 1) : at;
    t.text = name;
    t.quoted = quoted;
    // The whole form: the value's closing quote, then only blanks before the "]".
    if (quoted) {
        std::string value;
        at = value_begin;
        // A curly value ends at its closing quote, or at a straight one.
        const char close = curly ? '\xE2' : '"';
        while (!line_end(at) && text[at] != '"' && (text[at] != close || !curly_quote_width(text, at, CLOSING))) {
            if (text[at] == '\\' && at + 1 < text.size() && (text[at + 1] == '"' || text[at + 1] == '\\')) ++at;
            value += text[at];
            ++at;
        }
        if (!line_end(at)) {
            const std::uint64_t quote = at;
            at = skip_pair_space(text, at + (text[at] == '"' ? 1 : 3));
            if (at < text.size() && text[at] == ']') {
                t.value = valid_utf8(value);
                t.well_formed = is_symbol(name);
                const std::uint64_t end = at + 1, junk_end = trailing_junk_end(end);
                t.damaged_line = junk_end != end;
                return junk_end;
            }
            // A quote inside the value, unescaped (or two lines run together there): the value
            // runs to the line's last quote when its "]" ends the line.
            const std::uint64_t line_end_at = std::min(text.find_first_of("\r\n", quote), text.size());
            const std::uint64_t last = text.rfind('"', line_end_at - 1);
            const std::uint64_t end = closing_bracket_end(text, last + 1);
            if (last > quote && text.substr(value_begin, last - value_begin).find('[') == std::string_view::npos &&
                end != std::string_view::npos && is_symbol(name)) {
                t.value = valid_utf8(text.substr(value_begin, last - value_begin));
                t.well_formed = true;
                t.damaged_line = true;
                return end;
            }
        } else if (const std::uint64_t close = broken_value_end(at); close != std::string_view::npos && is_symbol(name)) {
            t.value = joined_value(value, at, close);
            t.well_formed = true;
            t.damaged_line = true;
            return closing_bracket_end(text, close + 1);
        }
    }
    std::uint64_t end = p + 1;
    while (!line_end(end) && text[end] != ']' && text[end] != '[') ++end;
    const bool closed = end < text.size() && text[end] == ']';
    // A quoted value ends at its quote, else the pair's text is its value.
    std::string_view raw = text.substr(value_begin, end > value_begin ? end - value_begin : 0);
    if (quoted) {
        if (const std::size_t quote = raw.find('"'); quote != std::string_view::npos) raw = raw.substr(0, quote);
    }
    t.value = valid_utf8(quoted ? raw : trim(raw));
    t.cut_short = !closed;
    return closed ? end + 1 : end;
}

void Lexer::glyphs_alone(Token& t) {
    pending_after_bare_move = false;
    pending_offset = t.offset;
    if (number_at != std::string_view::npos && glyphs_before_move(t)) return;
    pending_nag(t);
}

bool Lexer::glyphs_before_move(Token& t) {
    Lexer ahead = *this;
    ahead.pending_suffix = {};
    Token move = ahead.next();
    // The move's own glyphs ("2... >= Bxg4!") would come between: the glyphs stay where they stand.
    if (move.type != Tok::Move || move.numbered || move.paragraph_start || !ahead.pending_suffix.empty()) return false;
    const std::string_view glyphs = pending_suffix;
    const std::uint64_t number = number_at, glyphs_at = pending_offset;
    *this = ahead;
    number_at = number;
    pending_suffix = glyphs;
    pending_offset = glyphs_at;
    pending_after_bare_move = false;
    move.numbered = true;
    move.number = t.number;
    move.paragraph_start = t.paragraph_start;
    t = std::move(move);
    return true;
}

void Lexer::pending_nag(Token& t) {
    t.type = Tok::Nag;
    t.offset = pending_offset;
    const Glyph* g = glyph_at(pending_suffix);
    t.nag = g->nag;
    if (pending_after_bare_move && g->text == "+=") t.nag_after_check = glyph_at("=")->nag;
    pending_after_bare_move = false;
    pending_suffix.remove_prefix(g->text.size());
}

Token Lexer::next() {
    Token t;
    if (!pending_suffix.empty()) {
        pending_nag(t);
        return t;
    }
    number_at = std::string_view::npos;
    bool paragraph_start = false;
    for (;;) {
        skip_space();
        // A move number before a word stands for the two: the paragraph begins at the number.
        paragraph_start |= blank_line_passed;
        t.paragraph_start = paragraph_start;
        t.offset = pos;
        if (pos >= text.size()) {
            t.type = Tok::End;
            return t;
        }
        char c = text[pos];
        switch (c) {
        case '[':
            // Most "[" open a tag pair ("[Event \"...") and are neither markup nor text.
            if (const bool tag_shaped = !in_movetext && name_then_quote(pos); !tag_shaped) {
                const bool time = pos + 1 < text.size() && text[pos + 1] >= '0' && text[pos + 1] <= '9';
                if (const std::uint64_t end = markup::markup_end(text, pos, time && only_blanks_before(pos)); end > pos) {
                    pos = end; // a forum's tag ("[game]", "[/b]"), a chat line's time ("[19:02]")
                    continue;
                }
                if ((in_movetext || bracket_text_line(pos)) && !opens_tag_pair(text, pos)) {
                    // Text in brackets among the moves, to its "]" or its line's end, or to a tag pair
                    // (a file cut there and the next one joined on).
                    const std::uint64_t begin = pos;
                    while (pos < text.size() && text[pos] != ']' && !is_line_end(text[pos]) &&
                           !(text[pos] == '[' && pos > begin && opens_tag_pair(text, pos)))
                        ++pos;
                    if (pos < text.size() && text[pos] == ']') ++pos;
                    t.type = Tok::Comment;
                    t.value = read_comment_body(begin, pos);
                    return t;
                }
            }
            t.type = Tok::Tag;
            pos = tag_end(pos, t);
            return t;
        case '{':
            comment(++pos, t);
            return t;
        case ';': {
            std::uint64_t begin = ++pos;
            while (pos < text.size() && !is_line_end(text[pos])) ++pos;
            // A file cut in the comment, and another one joined on, begins at its tag pair.
            if (const std::uint64_t next_line = line_after(pos); is_tag_line(text, next_line))
                pos = std::min(pos, joined_tag_pair(begin, next_line));
            t.type = Tok::Comment;
            t.value = read_comment_body(begin, pos);
            return t;
        }
        case '*': // a token by itself where it stands as a result does ("*1. e4"), else markup
            if (const std::uint64_t end = markup::star_markup_end(text, pos, only_blanks_before(pos)); end > pos) {
                pos = end;
                continue;
            }
            t.type = Tok::Result;
            t.text = text.substr(pos++, 1);
            t.value = "*";
            return t;
        case '(': {
            // A clock time or an evaluation in parentheses is a comment: "(9:58)", "(+0.25)".
            std::string_view inner;
            if (const std::uint64_t end = markup::parenthesized_annotation(text, pos, inner); end > pos) {
                pos = end;
                t.type = Tok::Comment;
                t.value = std::string(inner);
                return t;
            }
            ++pos;
            t.type = Tok::Open;
            return t;
        }
        case ')': ++pos; t.type = Tok::Close; return t;
        case '$': {
            std::uint64_t b = ++pos;
            int n = 0;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                if (n < 100000) n = n * 10 + (text[pos] - '0');
                ++pos;
            }
            if (pos == b) continue; // a lone '$'
            t.type = Tok::Nag;
            t.nag = n;
            return t;
        }
        case '}': case ']': case '"':
            if (pos == quote_close) passed_quote_close = true;
            ++pos; // stray closers and quotes carry nothing
            continue;
        case '>': // e-mail quote marks at a line's start; a line of them alone is a blank line
            if (only_blanks_before(pos)) {
                pos = markup::past_quote_marks(text, pos);
                paragraph_start |= pos >= text.size() || is_line_end(text[pos]);
                continue;
            }
            break;
        case '&':
            if (const std::uint64_t end = markup::entity_dash_result_end(text, pos, pos); end > pos) {
                t.type = Tok::Result; // "&frac12;&ndash;&frac12;"
                t.text = text.substr(pos, end - pos);
                pos = end;
                return t;
            }
            [[fallthrough]];
        case '<':
            // "<=", an evaluation as people type it: a glyph alone.
            if (text.compare(pos, 2, "<=") == 0 && (pos + 2 >= text.size() || is_delimiter(text[pos + 2]))) {
                pending_suffix = text.substr(pos, 2);
                pos += 2;
                glyphs_alone(t);
                return t;
            }
            [[fallthrough]];
        case '`': {
            // Markup ("<b>", "&nbsp;", "```"), or a stray mark that carries nothing.
            const std::uint64_t end = markup::markup_end(text, pos, c == '`' && only_blanks_before(pos));
            pos = std::max(end, pos + 1);
            continue;
        }
        case 'm': case 'M': { // mate written as a word after its move ("Qxf7 mate"): the move says it
            const std::uint64_t end = word_end(text, pos);
            const std::string_view word = text.substr(pos, end - pos);
            // "Move 2: Nf3, d6": the word before a move number as people number moves.
            if (word == "Move" || word == "move") {
                const std::uint64_t number = skip_blanks(text, end);
                if (number == end || number >= text.size() || text[number] < '0' || text[number] > '9') break;
                pos = end;
                continue;
            }
            if (word != "mate" && word != "mate." && word != "mate,") break;
            pos = end;
            continue;
        }
        case '_': case '-': case '+': {
            // Emphasis ("__Nf3__"), a signature line ("-- "), an evaluation ("+0.3", "-1.25").
            if (const std::uint64_t end = markup::markup_end(text, pos, c == '-' && only_blanks_before(pos)); end > pos) {
                pos = end;
                continue;
            }
            if (pos + 1 >= text.size() || text[pos + 1] < '0' || text[pos + 1] > '9') break;
            const std::uint64_t end = word_end(text, pos);
            std::string_view word = text.substr(pos, end - pos);
            if (word.back() == ',' || word.back() == '.') word.remove_suffix(1);
            if (!markup::clock_or_evaluation(word)) break;
            pos = end;
            t.type = Tok::Comment;
            t.value = std::string(word);
            return t;
        }
        default: break;
        }
        std::uint64_t b = pos;
        // A word ends at a BOM too (a file joined on after it), and at a no-break space.
        auto ends_word = [&](char c) {
            return WORD_DELIMITERS[static_cast<unsigned char>(c)] || (is_lead_byte(c) && line_blank_width(text, pos));
        };
        while (pos < text.size() && !ends_word(text[pos])) ++pos;
        // A word at a line's start followed by a quoted value may be a tag line that lost its "[".
        if (const std::uint64_t after = skip_blanks(text, pos);
            after < text.size() && text[after] == '"' && only_blanks_before(b)) {
            if (const std::uint64_t end = unbracketed_tag_end(b, t); end != std::string_view::npos) {
                t.type = Tok::Tag;
                t.offset = b;
                pos = end;
                return t;
            }
        }
        std::string_view sym = text.substr(b, pos - b);
        if (markup::may_be_result(sym) && !markup::result_of(sym).empty()) {
            t.type = Tok::Result;
            t.text = sym.back() == '.' ? sym.substr(0, sym.size() - 1) : sym; // "1-0." ends a sentence
            return t;
        }
        // Move numbers, alone ("12.", "12...", "12…") or glued to the move ("12.e4"). "0000" is the
        // null move as UCI writes it, spaced or glued, not a number, also before a full stop.
        std::size_t i = 0;
        while (i < sym.size() && sym[i] >= '0' && sym[i] <= '9') ++i;
        const std::size_t digits = i;
        while (i < sym.size() && sym[i] == '.') ++i;
        if (i > 0 && i < sym.size()) { // more after the number: "12.e4", "5…Nbd7", "0:45"
            if (sym[i] == '\xE2') i = past_number_dots(sym, i);
            // A clock time among the moves ("0:45", "1:02:33") is a comment on the move before it.
            if (i == digits && sym[i] == ':' && markup::clock_or_evaluation(sym)) {
                t.type = Tok::Comment;
                t.value = std::string(sym);
                return t;
            }
            if (i == digits && numbered_with_colon(sym, digits)) i = sym.size(); // "Move 2: Nf3"
        }
        if (digits == 4 && sym.compare(0, 4, "0000") == 0) i = 0; // "0000", "0000."
        // Dots before digits (".0000.") make no move number and no move.
        if (digits == 0 && i > 0 && i < sym.size() && sym[i] >= '0' && sym[i] <= '9') continue;
        // "12", "12.", "...". Digits alone right after a move number stand where its move should
        // ("1. 34"): a move mistyped, named as written.
        if (i == sym.size() && i > 0 && (i != digits || number_at == std::string_view::npos)) {
            // A result written with an entity for its dash ("1&ndash;0").
            if (i == digits && pos < text.size() && text[pos] == '&') {
                if (const std::uint64_t end = markup::entity_dash_result_end(text, b, pos); end > pos) {
                    t.type = Tok::Result;
                    t.text = text.substr(b, end - b);
                    pos = end;
                    return t;
                }
            }
            if (quote_close != std::string_view::npos) first_move_number = std::min(first_move_number, b);
            if (digits > 0) {
                number_at = b;
                t.number = sym;
            }
            continue;
        }
        if (i > digits) {
            if (digits > 0) {
                number_at = b;
                t.number = sym.substr(0, i);
            }
            sym = sym.substr(i);
            b += i;
        }
        sym = without_punctuation(sym);
        // Glyphs: "e4!?" is the move and NAG 5, "Nf3+-" the move and NAG 18; "+=" alone is a NAG.
        const std::size_t glyphs = glyphs_begin(sym);
        const std::string_view move = without_en_passant_mark(sym.substr(0, glyphs));
        pending_suffix = sym.substr(glyphs);
        // Without a move, the word annotates the move before it: glyphs alone ("+="), or after an
        // en-passant mark or a check mark written apart from their move ("exd6 ep!", "Qh5 +!").
        if (without_check_marks(move).empty()) {
            if (pending_suffix.empty()) continue; // punctuation, a mark or a check mark alone
            glyphs_alone(t);
            return t;
        }
        pending_after_bare_move = !is_check_mark(sym[glyphs - 1]);
        pending_offset = b;
        t.type = Tok::Move;
        t.text = move;
        t.offset = b;
        t.numbered = number_at != std::string_view::npos;
        return t;
    }
}

} // namespace chess::pgn::internal
