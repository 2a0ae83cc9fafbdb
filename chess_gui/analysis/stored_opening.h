#pragma once
// The ECO code and opening name a game is stored under, so that the browser's
// ECO column and filter find games whose file names no opening.
#include <optional>
#include <string>
#include <string_view>

#include "chesslib/game.h"

namespace analysis {

struct StoredOpening {
    std::string eco;
    std::string opening;
};

// A game's own ECO and Opening tags where it has an ECO tag; for a game without
// one, the code and name the opening reference gives its main line (what the
// Notation panel names at its last move), its own Opening tag before the
// reference's name. A game from a set-up position gets no code of its own.
StoredOpening stored_opening(const chess::Game& game);
// The same for a stored game's PGN text; nothing for a text that holds no game.
std::optional<StoredOpening> stored_opening(std::string_view pgn_text);

}  // namespace analysis
