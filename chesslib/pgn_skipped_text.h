// What the PGN reader skipped of a game it read with errors, told from the errors it recorded
// in Game::errors. A game holds only what was read, so whatever writes or stores such a game
// must say what it lacks: after a move that fails, the reader skips the rest of its line.
#pragma once

#include "chesslib/game.h"

#include <optional>
#include <string>
#include <string_view>

namespace chess::pgn {

// An error after which the reader skipped text, and what it skipped, worded to follow
// "the reading skipped": "the rest of that line of play" (of the main line or the variation a move
// failed in), "that variation" (one opened before the first move), "the variations nested
// deeper" (past the nesting the reader keeps), "all of its moves" (a FEN tag that does not
// parse), or "the text after it".
struct SkippedText {
    std::string error;  // as Game::errors holds it
    std::string skipped;
};

// What the reader skipped after `error`, one of Game::errors; nullopt for an error after which
// it skipped nothing: a damage of the header (a tag line damaged, a tag pair cut short, a
// comment's tail among tags, a result tag the movetext contradicts), a comment left open, a
// parenthesis that matches none, a variation left open. An error not known here counts as one
// that skipped "the text after it", so that no game is written short without a word.
std::optional<std::string> skipped_after(std::string_view error);

// The first error of the game after which the reader skipped text; nullopt when its reading
// lost nothing.
std::optional<SkippedText> first_skipped_text(const Game& game);

} // namespace chess::pgn
