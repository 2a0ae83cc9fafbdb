// Checks on games read from PGN, shared by the reader's tests.
#pragma once

#include "chesslib/game.h"

#include <string>
#include <vector>

namespace pgn_checks {

// A whole file's bytes; a failure of the calling test when it cannot be read.
std::string read_file(const std::string& path);

// The moves of a line as SAN, following first continuations from `node`.
std::string line_san(const chess::GameNode* node);

// One line per game: its Event, its tags outside the roster, its main line and its errors,
// e.g. `Next (Annotator "a :-}"): d4 d5 [unterminated comment]`.
std::string outline(const chess::Game& game);
std::vector<std::string> outlines(const std::vector<chess::Game>& games);

// A comment as the round trip must keep it: without "}", white space runs as one space.
std::string comment_words(const std::string& text);

// Where the game that pgn::write makes of `game`, read back, differs from it: its tags, moves,
// variations, NAGs (starting NAGs too) and comments, comments compared up to white space and the
// "}" the writer leaves out. Empty when the text reads back as the same game, and as that game alone.
std::string round_trip_difference(const chess::Game& game);

} // namespace pgn_checks
