// Small text helpers shared by the PGN units. Not part of the public interface.
#pragma once

#include <string>
#include <string_view>

namespace chess::detail {

// Without leading and trailing white space.
std::string_view trim(std::string_view s);
// CR LF and lone CR become LF.
std::string normalize_newlines(std::string_view s);
// The text with every byte sequence that is not valid UTF-8 replaced by U+FFFD.
std::string valid_utf8(std::string_view s);

// Outside text as an error message quotes it: valid UTF-8, and past its first
// EXCERPT_CHARS characters cut off with "…", so that a runaway line cannot flood a message.
constexpr std::size_t EXCERPT_CHARS = 100;
std::string excerpt(std::string_view s);

// Width of what may stand before the first character of a line without counting as text: a
// blank, a tab, a form feed, a vertical tab, a no-break space (U+00A0) or a byte order mark
// (files joined end to end carry one in the middle). 0 for anything else.
inline std::size_t line_blank_width(std::string_view s, std::size_t at) {
    if (at >= s.size()) return 0;
    const char c = s[at];
    if (c == ' ' || c == '\t' || c == '\f' || c == '\v') return 1;
    if (c == '\xC2') return at + 1 < s.size() && s[at + 1] == '\xA0' ? 2 : 0;
    return c == '\xEF' && at + 2 < s.size() && s[at + 1] == '\xBB' && s[at + 2] == '\xBF' ? 3 : 0;
}

// The first offset from `at` that line_blank_width does not pass over.
inline std::size_t skip_line_blanks(std::string_view s, std::size_t at) {
    while (const std::size_t w = line_blank_width(s, at)) at += w;
    return at;
}

} // namespace chess::detail
