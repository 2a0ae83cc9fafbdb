#include "chesslib/pgn_markup.h"

#include "chesslib/text_utils.h"

#include <cctype>
#include <utility>

namespace chess::pgn::internal::markup {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The end of the line `at` stands on.
std::uint64_t line_end(std::string_view text, std::uint64_t at) {
    while (at < text.size() && !is_line_end(text[at])) ++at;
    return at;
}

bool only_blanks(std::string_view text, std::uint64_t from, std::uint64_t to) {
    for (; from < to; ++from)
        if (!is_blank(text[from])) return false;
    return true;
}

// Markup is short: a tag or an entity longer than this is text.
constexpr std::uint64_t LONGEST_TAG = 200;
constexpr std::uint64_t LONGEST_ENTITY = 12;

// "<" then a letter, "/" or "!", up to ">" on the same line.
std::uint64_t html_tag_end(std::string_view text, std::uint64_t at) {
    const std::uint64_t first = at + 1;
    if (first >= text.size()) return at;
    const char c = text[first];
    if (!is_letter(c) && c != '/' && c != '!') return at;
    if (c == '/' && (first + 1 >= text.size() || !is_letter(text[first + 1]))) return at;
    for (std::uint64_t p = first; p < text.size() && p < at + LONGEST_TAG; ++p) {
        if (text[p] == '>') return p + 1;
        if (text[p] == '<' || is_line_end(text[p])) return at;
    }
    return at;
}

// "&name;", "&#8230;" or "&#x2026;".
std::uint64_t entity_end(std::string_view text, std::uint64_t at) {
    std::uint64_t p = at + 1;
    const bool numeric = p < text.size() && text[p] == '#';
    if (numeric) ++p;
    const bool hex = numeric && p < text.size() && (text[p] == 'x' || text[p] == 'X');
    if (hex) ++p;
    const std::uint64_t begin = p;
    while (p < text.size() && p < at + LONGEST_ENTITY &&
           (numeric ? (hex ? std::isxdigit(static_cast<unsigned char>(text[p])) != 0 : is_digit(text[p]))
                    : std::isalnum(static_cast<unsigned char>(text[p])) != 0))
        ++p;
    const bool named_well = numeric || (begin < p && is_letter(text[begin]));
    return p > begin && named_well && p < text.size() && text[p] == ';' ? p + 1 : at;
}

// The forums' tags around games and for emphasis.
constexpr std::string_view FORUM_TAGS[] = {"game", "pgn", "fen", "b", "i", "u", "s", "quote", "code", "url", "img",
                                           "color", "colour", "size", "spoiler", "center", "list", "chess", "font",
                                           "sup", "sub", "strike", "hr", "li", "email"};

// "[game]", "[/game]", "[url=...]": a known name opens, any name of letters closes.
std::uint64_t forum_tag_end(std::string_view text, std::uint64_t at) {
    std::uint64_t p = at + 1;
    const bool closing = p < text.size() && text[p] == '/';
    if (closing) ++p;
    const std::uint64_t name = p;
    while (p < text.size() && p < name + 16 && is_letter(text[p])) ++p;
    // A tag pair's name is followed by a blank: that is most "[" a reader meets.
    if (p == name || p >= text.size() || (text[p] != ']' && text[p] != '=')) return at;
    bool known = closing;
    for (std::string_view tag : FORUM_TAGS) {
        if (tag.size() != p - name) continue;
        bool same = true;
        for (std::size_t i = 0; i < tag.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(text[name + i])) == tag[i];
        known |= same;
    }
    if (!known) return at;
    if (!closing && text[p] == '=') // a value: "[url=...]", "[color=red]"
        while (p < text.size() && p < at + LONGEST_TAG && text[p] != ']' && text[p] != '[' && !is_line_end(text[p]) &&
               text[p] != '"')
            ++p;
    return p < text.size() && text[p] == ']' ? p + 1 : at;
}

// A chat line's time at a line's start ("[19:02]", "[19:02:33]"), or a forum tag.
std::uint64_t chat_time_end(std::string_view text, std::uint64_t at) {
    std::uint64_t p = at + 1;
    while (p < text.size() && p < at + 12 && text[p] != ']' && (is_digit(text[p]) || text[p] == ':')) ++p;
    const std::string_view time = text.substr(at + 1, p - at - 1);
    if (p < text.size() && text[p] == ']' && time.find(':') != std::string_view::npos && clock_or_evaluation(time))
        return p + 1;
    return forum_tag_end(text, at);
}

std::uint64_t backticks_end(std::string_view text, std::uint64_t at, bool line_start) {
    std::uint64_t p = at;
    while (p < text.size() && text[p] == '`') ++p;
    // A code fence's line ("```pgn") is markup to its end.
    return p - at >= 3 && line_start ? line_end(text, p) : p;
}

// The line after the one that ends at `end` opens with a word of letters and no digit, which no
// move is ("Sam", "Lena Brown"; castling aside): a line of words.
bool words_on_next_line(std::string_view text, std::uint64_t end) {
    if (end >= text.size()) return false;
    end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    std::uint64_t p = past_quote_marks(text, end);
    while (p < text.size() && is_blank(text[p])) ++p;
    if (p >= text.size() || !is_letter(text[p]) || text.compare(p, 2, "O-") == 0) return false;
    while (p < text.size() && !is_blank(text[p]) && !is_line_end(text[p]))
        if (is_digit(text[p++])) return false;
    return true;
}

// "-- " alone on its line: a signature follows. Mailers strip the blank of some: "--" alone on
// its line is a signature where a line of words follows it at once (a name), and a null move
// otherwise ("--" ⏎ "4. d4").
std::uint64_t signature_end(std::string_view text, std::uint64_t at, bool line_start) {
    if (!line_start || text.compare(at, 2, "--") != 0) return at;
    const std::uint64_t end = line_end(text, at);
    if (text.compare(at, 3, "-- ") == 0 && only_blanks(text, at + 3, end)) return end;
    return only_blanks(text, at + 2, end) && words_on_next_line(text, end) ? end : at;
}

// What a word of the moves may hold, for the word a star is glued to.
bool word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '#' || c == '!' || c == '?' || c == '=' ||
           c == '-' || c == '.' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// The glued word is move-shaped enough for a result after it ("e6*", "Qxf7#*", "O-O*"): it ends
// in a square's rank, a promotion piece, a check mark or castling's "O".
bool ends_as_a_move(std::string_view word) {
    while (!word.empty() && (word.back() == '+' || word.back() == '#' || word.back() == '!' || word.back() == '?'))
        word.remove_suffix(1);
    if (word.size() < 2) return false;
    const char last = word.back(), before = word[word.size() - 2];
    if (last >= '1' && last <= '8') return before >= 'a' && before <= 'h';
    if (last == 'O' || last == '0') return before == '-';
    return std::string_view("QRBN").find(last) != std::string_view::npos && (before == '=' || is_digit(before));
}

} // namespace

std::uint64_t past_quote_marks(std::string_view text, std::uint64_t at) {
    std::uint64_t p = at;
    while (p < text.size() && text[p] == '>') {
        ++p;
        while (p < text.size() && is_blank(text[p])) ++p;
    }
    return p;
}

namespace {

// The character an entity stands for, as UTF-8: the usual named ones and numeric ones.
std::string entity_text(std::string_view entity) {
    const std::string_view name = entity.substr(1, entity.size() - 2);
    if (!name.empty() && name[0] == '#') {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        unsigned long cp = 0;
        for (char c : name.substr(hex ? 2 : 1)) {
            cp = cp * (hex ? 16 : 10) + (is_digit(c) ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10));
            if (cp > 0x10FFFF) return " ";
        }
        if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return " ";
        std::string out;
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
        return out;
    }
    constexpr std::pair<std::string_view, std::string_view> NAMED[] = {
        {"nbsp", " "}, {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"},
        {"hellip", "\u2026"}, {"ndash", "\u2013"}, {"mdash", "\u2014"}, {"frac12", "\u00BD"},
    };
    for (const auto& [n, text] : NAMED)
        if (n == name) return std::string(text);
    return " ";
}

} // namespace

namespace {

// The markup that ends right before `p` and where it begins (`p` itself for none): an HTML tag,
// an entity, a forum tag, backticks, stars or underscores. Each look back is bounded.
std::uint64_t markup_begin_before(std::string_view text, std::uint64_t p) {
    const char c = text[p - 1];
    auto opening_before = [&](char open, std::uint64_t longest) {
        for (std::uint64_t at = p - 1; at > 0 && p - at < longest;) {
            const char b = text[--at];
            if (b == open) return at;
            if (is_line_end(b)) break;
        }
        return p;
    };
    switch (c) {
    case '>': {
        const std::uint64_t lt = opening_before('<', LONGEST_TAG);
        return lt < p && html_tag_end(text, lt) == p ? lt : p - 1; // a tag, else a quote mark
    }
    case ';': {
        const std::uint64_t amp = opening_before('&', LONGEST_ENTITY);
        return amp < p && entity_end(text, amp) == p ? amp : p;
    }
    case ']': {
        const std::uint64_t bracket = opening_before('[', LONGEST_TAG);
        return bracket < p && forum_tag_end(text, bracket) == p ? bracket : p;
    }
    case '`': case '*': case '_': {
        std::uint64_t at = p - 1;
        while (at > 0 && text[at - 1] == c) --at;
        return at;
    }
    default: return p;
    }
}

} // namespace

bool only_markup_before(std::string_view text, std::uint64_t p) {
    for (;;) {
        if (p == 0 || is_line_end(text[p - 1])) return true;
        if (detail::line_blank_width(text, p - 1) == 1) --p;
        else if (p >= 2 && detail::line_blank_width(text, p - 2) == 2) p -= 2;
        else if (p >= 3 && detail::line_blank_width(text, p - 3) == 3) p -= 3;
        else if (const std::uint64_t begin = markup_begin_before(text, p); begin < p) p = begin;
        else return false;
    }
}

std::uint64_t entity_dash_result_end(std::string_view text, std::uint64_t from, std::uint64_t at) {
    // "1&ndash;0", "&frac12;&ndash;&frac12;": the scores and the dash, written as entities or not.
    std::string shown;
    std::uint64_t p = from;
    for (int parts = 0; p < text.size() && parts < 5 && shown.size() < 12; ++parts) {
        if (text[p] == '&') {
            const std::uint64_t end = entity_end(text, p);
            if (end == p) break;
            shown += entity_text(text.substr(p, end - p));
            p = end;
        } else {
            const std::uint64_t begin = p;
            while (p < text.size() && (is_digit(text[p]) || text[p] == '/' || text[p] == '-')) ++p;
            if (p == begin) break;
            shown += text.substr(begin, p - begin);
        }
    }
    return p > at && !result_of(shown).empty() ? p : from;
}

std::uint64_t markup_end(std::string_view text, std::uint64_t at, bool line_start) {
    if (at >= text.size()) return at;
    switch (text[at]) {
    case '<': return html_tag_end(text, at);
    case '&': return entity_end(text, at);
    case '`': return backticks_end(text, at, line_start);
    case '[': return line_start ? chat_time_end(text, at) : forum_tag_end(text, at);
    case '-': return signature_end(text, at, line_start);
    case '_': {
        std::uint64_t p = at;
        while (p < text.size() && text[p] == '_') ++p;
        return p;
    }
    default: return at;
    }
}

bool ends_entity(std::string_view text, std::uint64_t at) {
    for (std::uint64_t amp = at; amp > 0 && at - amp < LONGEST_ENTITY;) {
        if (text[--amp] == '&') return entity_end(text, amp) == at + 1;
    }
    return false;
}

std::uint64_t star_markup_end(std::string_view text, std::uint64_t at, bool line_start) {
    std::uint64_t run = at;
    while (run < text.size() && text[run] == '*') ++run;
    if (run - at >= 2) return run; // "**", "*****": emphasis or a rule, no results
    const bool glued_left = at > 0 && word_char(text[at - 1]);
    const bool glued_right = run < text.size() && word_char(text[run]);
    const std::uint64_t end = line_end(text, at);
    if (line_start && !glued_right) {
        // A line of stars ("* * *"), or a bullet before the text of its item.
        std::uint64_t p = run;
        int stars = 1;
        while (p < end && (is_blank(text[p]) || text[p] == '*')) stars += text[p++] == '*';
        if (p == end) return stars >= 2 ? end : at;
        const char next = text[p];
        return stars == 1 && next != '[' && next != '{' && next != ';' && next != '%' ? run : at;
    }
    if (glued_left) {
        // The end of emphasis ("*e4*", "*b n r*"), or a star after a word that is no move.
        std::uint64_t word = at;
        while (word > 0 && at - word < 32 && word_char(text[word - 1])) --word;
        if (word > 0 && text[word - 1] == '*') return run;
        return ends_as_a_move(text.substr(word, at - word)) ? at : run;
    }
    if (glued_right) {
        // The start of emphasis: the next star on the line closes it, glued to the word before.
        std::uint64_t p = run;
        while (p < end && text[p] != '*') ++p;
        return p < end && word_char(text[p - 1]) ? run : at;
    }
    return at;
}


std::string readable_text(std::string_view prose) {
    std::string out;
    out.reserve(prose.size());
    for (std::uint64_t at = 0; at < prose.size();) {
        const bool line_start = at == 0 || prose[at - 1] == '\n';
        if (line_start && prose[at] == '>') {
            at = past_quote_marks(prose, at);
            continue;
        }
        const char c = prose[at];
        if (c == '*' || c == '_') { // emphasis: "**brilliant**", "__the__"
            std::uint64_t run = at;
            while (run < prose.size() && prose[run] == c) ++run;
            const bool glued_left = at > 0 && word_char(prose[at - 1]) && prose[at - 1] != '_';
            const bool glued_right = run < prose.size() && word_char(prose[run]) && prose[run] != '_';
            if (run - at >= 2 || glued_left != glued_right) {
                at = run;
                continue;
            }
        }
        if (c == '<' || c == '&' || c == '`' || c == '[') {
            const std::uint64_t end = markup_end(prose, at, false);
            if (end > at) {
                if (c == '&') out += entity_text(prose.substr(at, end - at));
                else if (c == '<' && !out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
                at = end;
                continue;
            }
        }
        out += c;
        ++at;
    }
    // What the markup stood between: no blanks at the ends, none doubled.
    std::string tidy;
    for (char c : out) {
        if (c == ' ' && (tidy.empty() || tidy.back() == ' ' || tidy.back() == '\n')) continue;
        if (c == '\n' && !tidy.empty() && tidy.back() == ' ') tidy.pop_back();
        tidy += c;
    }
    while (!tidy.empty() && (tidy.back() == ' ' || tidy.back() == '\n')) tidy.pop_back();
    return tidy;
}

bool clock_or_evaluation(std::string_view w) {
    if (w.empty()) return false;
    std::size_t i = 0;
    if (w[0] == '+' || w[0] == '-') {
        // An evaluation: a sign, digits, perhaps a fraction.
        i = 1;
        const std::size_t digits = i;
        while (i < w.size() && is_digit(w[i])) ++i;
        if (i == digits || i - digits > 3) return false;
        if (i < w.size() && w[i] == '.') {
            const std::size_t fraction = ++i;
            while (i < w.size() && is_digit(w[i])) ++i;
            if (i == fraction) return false;
        }
        return i == w.size();
    }
    // A clock time: digits, then one or two groups of two digits after ":", perhaps tenths.
    while (i < w.size() && is_digit(w[i])) ++i;
    if (i == 0 || i > 3) return false;
    int groups = 0;
    for (; i + 3 <= w.size(); i += 3) {
        if (w[i] != ':' || !is_digit(w[i + 1]) || !is_digit(w[i + 2])) break;
        ++groups;
    }
    if (groups == 0 || groups > 2) return false;
    if (i < w.size() && w[i] == '.') {
        const std::size_t fraction = ++i;
        while (i < w.size() && is_digit(w[i])) ++i;
        if (i == fraction) return false;
    }
    return i == w.size();
}

std::uint64_t parenthesized_annotation(std::string_view text, std::uint64_t at, std::string_view& inner) {
    std::uint64_t p = at + 1;
    while (p < text.size() && is_blank(text[p])) ++p;
    const std::uint64_t begin = p;
    while (p < text.size() && p < begin + 16 && text[p] != ')' && !is_blank(text[p]) && !is_line_end(text[p])) ++p;
    const std::string_view word = text.substr(begin, p - begin);
    while (p < text.size() && is_blank(text[p])) ++p;
    if (p >= text.size() || text[p] != ')' || !clock_or_evaluation(word)) return at;
    inner = word;
    return p + 1;
}

std::string_view result_of(std::string_view w) {
    if (w.empty()) return {};
    if (w.back() == '.') w.remove_suffix(1); // "1-0." ends a sentence
    if (w.size() == 1) return w[0] == '*' ? std::string_view("*") : std::string_view();
    // The two sides' scores, each "1", "0", "1/2" or "½", with a dash of any kind between.
    auto score = [&](std::size_t& i) -> int {
        if (w.compare(i, 3, "1/2") == 0) {
            i += 3;
            return 1;
        }
        if (w.compare(i, 2, "\xC2\xBD") == 0) {
            i += 2;
            return 1;
        }
        if (i < w.size() && (w[i] == '1' || w[i] == '0')) return w[i++] == '1' ? 2 : 0;
        return -1;
    };
    std::size_t i = 0;
    const int white = score(i);
    if (white < 0 || i >= w.size()) return {};
    if (w[i] == '-' || w[i] == ':') {
        ++i; // a colon as scores are written ("0:1")
    } else if (w[i] == '\xE2' && i + 2 < w.size() && w[i + 1] == '\x80' &&
               (w[i + 2] == '\x93' || w[i + 2] == '\x94' || w[i + 2] == '\x92')) {
        i += 3; // an en dash, an em dash, a figure dash
    } else if (w.compare(i, 3, "\xE2\x88\x92") == 0) {
        i += 3; // a minus sign
    } else {
        return {};
    }
    const int black = score(i);
    if (i != w.size() || white + black != 2) return {};
    return white == 2 ? "1-0" : white == 0 ? "0-1" : "1/2-1/2";
}

} // namespace chess::pgn::internal::markup
