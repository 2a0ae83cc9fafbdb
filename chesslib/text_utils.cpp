/*
 * Text cleanup for the PGN units: trimming, newline normalisation, repair of invalid UTF-8 and
 * length-capped excerpts for messages. normalize_newlines and excerpt both pass their result
 * through valid_utf8, so what they return is valid UTF-8.
 */
#include "chesslib/text_utils.h"

namespace chess::detail {

std::string_view trim(std::string_view s) {
    // Only the six ASCII white-space bytes count; no locale is consulted and non-ASCII spaces
    // stay.
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

std::string normalize_newlines(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += '\n';
            // A CR followed by LF yields one LF because the LF is skipped, so "a\r\nb" and "a\rb"
            // both give "a\nb".
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += s[i];
        }
    }
    return valid_utf8(out);
}

std::string valid_utf8(std::string_view s) {
    // Fast path: plain ASCII needs no work.
    std::size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    if (i == s.size()) return std::string(s);

    std::string out(s.substr(0, i));
    const char* replacement = "\xEF\xBF\xBD";
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Lead byte to sequence length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4; a stray
        // continuation byte or 0xF8 and above gives 0 and is replaced.
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (ok && len > 1) {
            // Overlong forms, surrogates and code points past U+10FFFF are not valid UTF-8.
            unsigned cp = c & (0xFF >> (len + 1));
            for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            static const unsigned min_cp[5] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= min_cp[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out += replacement;
            // Only the lead byte is consumed, so each continuation byte after it is then replaced
            // on its own: "\xC0\x80" becomes two replacement characters.
            ++i;
        }
    }
    return out;
}

std::string excerpt(std::string_view s) {
    const std::string text = valid_utf8(s);
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue; // inside a character
        // Counts character starts only; reaching the start of character 101 cuts the text just
        // before it, so exactly 100 characters survive, and a text of 100 or fewer comes back
        // whole.
        if (chars++ == EXCERPT_CHARS) return text.substr(0, i) + "\xE2\x80\xA6"; // U+2026
    }
    return text;
}

} // namespace chess::detail
