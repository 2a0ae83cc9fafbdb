// The PGN reader's parser: reads one game's text, tags and movetext, and decides where a "{"
// comment that reaches a line opening a tag pair ends. Internal to the library.
#pragma once

#include "chesslib/pgn.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace chess::pgn::internal {

struct ParseResult {
    bool found = false;
    std::uint64_t offset = 0; // first token of the game
    std::uint64_t end = 0;    // where the next game's search starts
    std::optional<std::uint64_t> result_offset; // the result token that ended the movetext
    std::string_view result_text;
};

// The next game from `pos`; stray text between games that holds no tag, move or result is
// passed over. With `game` the whole game is built into it, else only its tags are read (and
// moves replayed where a comment needs deciding). `spans`, when given, gets the game's tag pairs.
ParseResult parse_one(std::string_view text, std::uint64_t pos, TextMemo& memo, Headers& headers, Game* game,
                      std::vector<TagSpan>* spans = nullptr);

} // namespace chess::pgn::internal
