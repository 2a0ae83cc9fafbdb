/*
 * Finds where one game's bytes stand in a file of games, and builds the file's new text with that
 * game replaced or with a new game appended, copying every other byte unchanged. game_span bounds
 * a game by the end of its result token, or by its last non-blank byte when it has no result.
 * find_game uses game_span to check which of the scanned game offsets holds exactly the given
 * bytes. with_line_breaks_of converts a written game to the file's line breaks before
 * replaced_game or appended_game splices it in.
 */
#include "chesslib/pgn_file_edit.h"

#include "chesslib/pgn.h"

#include <algorithm>

namespace chess::pgn {

namespace {

// These are the six bytes that C's isspace treats as blanks in the default locale, tested directly
// so the result does not depend on the locale.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The end of `text`'s bytes [begin, end) less the blanks at its end.
std::uint64_t without_trailing_blanks(std::string_view text, std::uint64_t begin, std::uint64_t end) {
    while (end > begin && is_blank(text[end - 1])) --end;
    return end;
}

// Only the file's first line break decides. A CR directly followed by LF gives "\r\n", and a CR
// alone gives "\r". A text with no line break, or one whose first break is LF, gives "\n".
std::string_view line_break_of(std::string_view text) {
    const std::size_t at = text.find_first_of("\r\n");
    if (at == std::string_view::npos || text[at] == '\n') return "\n";
    return text.compare(at, 2, "\r\n") == 0 ? "\r\n" : "\r";
}

// How many line breaks end `text` before its last byte that is no blank: a CR LF, a lone LF
// or a lone CR counts once.
int trailing_line_breaks(std::string_view text) {
    int breaks = 0;
    // The walk goes back from the end and stops at the first non-blank byte, so spaces between
    // breaks do not stop it. For example, "x\n \n" counts 2.
    for (std::size_t i = text.size(); i > 0 && is_blank(text[i - 1]); --i) {
        const char c = text[i - 1];
        // A CR counts only when no LF follows it, so the CR LF pair is counted once, at its LF.
        // For example, "x\r\n\r\n" counts 2.
        if (c == '\n' || (c == '\r' && (i == text.size() || text[i] != '\n'))) ++breaks;
    }
    return breaks;
}

} // namespace

GameSpan game_span(std::string_view text, std::uint64_t offset, std::uint64_t stop) {
    offset = std::min<std::uint64_t>(offset, text.size());
    // Out-of-range arguments are clamped rather than rejected: an offset past the text, or a stop
    // before the offset, gives an empty span.
    stop = std::clamp<std::uint64_t>(stop, offset, text.size());
    const std::string_view game = text.substr(offset, stop - offset);
    // The result offset is relative to the game's substring, so `offset` is added back. For
    // example, offset 100, result at 40 and "1-0" give the end 143.
    if (const auto layout = game_layout(game); layout && layout->result)
        return {offset, offset + *layout->result + layout->result_text.size()};
    return {offset, without_trailing_blanks(text, offset, stop)};
}

std::optional<std::size_t> find_game(std::string_view text, const std::vector<std::uint64_t>& offsets,
                                     std::string_view bytes, std::size_t hint) {
    // The Reader is built at most once, and only when some game's first bytes match; it reads a
    // std::string copy of the text.
    std::optional<Reader> reader;
    // Only games whose text begins with the bytes are read, to see that they also end there.
    auto holds = [&](std::size_t k) {
        const std::uint64_t at = offsets[k];
        if (at > text.size() || text.compare(at, bytes.size(), bytes) != 0) return false;
        if (!reader) reader.emplace(std::string(text));
        reader->seek(at);
        if (!reader->read_game()) return false;
        // A game that merely begins with the bytes but runs on past them fails here.
        return game_span(text, at, reader->tell()) == GameSpan{at, at + bytes.size()};
    };
    // A matching hint wins without a scan. Otherwise the loop skips the hint and gives up at a
    // second match.
    if (hint < offsets.size() && holds(hint)) return hint;
    std::optional<std::size_t> found;
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        if (k == hint || !holds(k)) continue;
        if (found) return std::nullopt;
        found = k;
    }
    return found;
}

std::string with_line_breaks_of(std::string_view text, std::string_view game) {
    const std::string_view line_break = line_break_of(text);
    if (line_break == "\n") return std::string(game);
    std::string out;
    // The reserve allows one extra byte per 16 bytes of game for the added CRs; a game with more
    // line breaks simply grows the string.
    out.reserve(game.size() + game.size() / 16);
    for (const char c : game) {
        if (c == '\n') out += line_break;
        else out += c;
    }
    return out;
}

std::string replaced_game(std::string_view text, GameSpan span, std::string_view game) {
    span.end = std::min<std::uint64_t>(span.end, text.size());
    span.begin = std::min(span.begin, span.end);
    std::string_view body = game;
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.remove_suffix(1);
    std::string out;
    out.reserve(text.size() - (span.end - span.begin) + body.size());
    out.append(text.substr(0, span.begin)).append(body).append(text.substr(span.end));
    return out;
}

std::string appended_game(std::string_view text, std::string_view game) {
    std::string out(text);
    // An empty or all-blank text gets no separator before the game.
    if (without_trailing_blanks(text, 0, text.size()) > 0) {
        const std::string_view line_break = line_break_of(text);
        // Line breaks are added until the text ends in two. For example, "x" gets two, "x\n" gets
        // one, and "x\n\n" gets none.
        for (int breaks = trailing_line_breaks(text); breaks < 2; ++breaks) out += line_break;
    }
    out += game;
    return out;
}

} // namespace chess::pgn
