#include "chess_gui/analysis/stored_opening.h"

#include "chess_gui/analysis/text_trim.h"
#include "chess_gui/eco.h"
#include "chesslib/pgn.h"

namespace analysis {

namespace {

// "?" is PGN's word for an unknown value.
std::string known_tag(const chess::Headers& tags, std::string_view name) {
    const std::string value(trimmed(tags.value(name)));
    return value == "?" ? std::string() : value;
}

}  // namespace

StoredOpening stored_opening(const chess::Game& game) {
    StoredOpening out{known_tag(game.headers, "ECO"), known_tag(game.headers, "Opening")};
    if (!out.eco.empty() || !game.start_board().root_is_standard()) return out;
    const QPair<QString, QString> reference = eco::classify_moves(game.mainline_moves());
    out.eco = reference.first.toStdString();
    if (out.opening.empty()) out.opening = reference.second.toStdString();
    return out;
}

std::optional<StoredOpening> stored_opening(std::string_view pgn_text) {
    try {
        chess::pgn::Reader reader{std::string(pgn_text)};
        if (const std::optional<chess::Game> game = reader.read_game()) return stored_opening(*game);
    } catch (const std::exception&) {
        // A text that does not read gets no opening; the game itself stays as it is.
    }
    return std::nullopt;
}

}  // namespace analysis
