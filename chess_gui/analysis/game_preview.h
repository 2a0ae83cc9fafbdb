#pragma once
// What the database browser's preview pane shows of a stored game, worked out
// without a display: the game tree read from its stored PGN, the title line,
// the opening box, the analysis "Insert engine best" draws on, and the
// write-back of an edited tree.
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/measurements.h"
#include "chesslib/board.h"
#include "chesslib/game.h"

namespace analysis {

enum class PreviewOutcome {
    NoPgn,   // nothing stored (or the row could not be read)
    BadPgn,  // a text the PGN reader cannot take whole
    Game,
    DatabaseGone,  // the database file is no longer there (`message` says so)
};

struct StoredGamePreview {
    PreviewOutcome outcome = PreviewOutcome::NoPgn;
    std::unique_ptr<chess::Game> game;       // with outcome Game
    std::optional<StoredGameHeader> header;  // when the row was read
    // With outcome Game, and only when the game has analysed plies.
    std::optional<Measurement> measurement;
    std::string message;  // with outcome DatabaseGone
};

// Reads one game in one opening of the database and never writes; a database
// file that is gone is neither made again nor read. Another read error counts
// as no PGN. A text from which the reader gets no game, or only
// a game with moves it had to pass over, is a bad PGN: showing such a game
// and writing an edited tree back would drop the moves it could not read.
StoredGamePreview read_stored_game_preview(const QString& db_path, GameId id);

// "{white} – {black}  ({date}, {eco}, {result})", "—" for an empty ECO code.
QString preview_title(const StoredGameHeader& header);
// "Game #{id} — no PGN stored" and "Game #{id} — bad PGN".
QString preview_no_pgn_title(GameId id);
QString preview_bad_pgn_title(GameId id);
// The opening box's code and name: the game's ECO and Opening tags or, where
// they are empty, the row's (which names the opening of a game without tags).
std::pair<QString, QString> preview_opening(const chess::Game& game, const std::optional<StoredGameHeader>& header);

// Replaces the stored PGN text of the game, in a connection opened for this
// write alone; false on an error, but for a database file that is gone, which
// is not made again: FileNotFoundError says so.
bool write_back_pgn(const QString& db_path, GameId id, const std::string& pgn);

// The analysed best move for a position `ply` half-moves below the game's
// start (the analysed ply at that index was played from there).
struct EngineBest {
    enum class Kind {
        NoAnalysedMove,  // the analysis ends before that ply
        NoBestMove,      // that ply has no engine move
        Unparsable,      // the engine's SAN names no legal move here (`error` says why)
        Found,
    };
    Kind kind = Kind::NoAnalysedMove;
    std::string san;
    std::string error;
    chess::Move move;
};
EngineBest engine_best_at(const Measurement& measurement, int ply, const chess::Board& board);
// "Could not parse engine move '{SAN}': {error}".
QString unparsable_engine_move_text(const EngineBest& best);

}  // namespace analysis
