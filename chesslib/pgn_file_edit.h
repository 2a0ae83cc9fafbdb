// One game put into a file of games: where a game's bytes stand in the file's text, that game
// replaced, or a game added at the end, with every other byte (the other games and whatever
// stands between them) kept as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chess::pgn {

// Bytes [begin, end) of a text.
struct GameSpan {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    bool operator==(const GameSpan& o) const { return begin == o.begin && end == o.end; }
};

// The bytes of the game that begins at `offset` (Reader::game_offset()) and whose reading ends
// at `stop` (Reader::tell() after it): from its first byte to the end of the result token that
// ends its moves, or, for a game without one, to its last byte that is no blank. What follows
// (blank lines, prose between games) is not the game's.
GameSpan game_span(std::string_view text, std::uint64_t offset, std::uint64_t stop);

// The game of `text` whose bytes are `bytes`, read from one of the games that begin at
// `offsets` (scan()'s order): `hint`, an index into `offsets`, when that game still has them,
// else the one game that has. None when no game has them, or more than one has, so a file that
// changed since the bytes were read is never edited in the wrong place.
std::optional<std::size_t> find_game(std::string_view text, const std::vector<std::uint64_t>& offsets,
                                     std::string_view bytes, std::size_t hint);

// `game`, PGN text as write() makes it, with the line breaks of `text`: CR LF where the text's
// first line break is one, else as it is.
std::string with_line_breaks_of(std::string_view text, std::string_view game);

// `text` with `span` replaced by `game` less its last line break: the text after the span
// keeps its own.
std::string replaced_game(std::string_view text, GameSpan span, std::string_view game);

// `text` with `game` after it, one blank line between them: a text that does not end with a
// line break gets one, a blank text (or one that already ends in a blank line) gets nothing.
std::string appended_game(std::string_view text, std::string_view game);

} // namespace chess::pgn
