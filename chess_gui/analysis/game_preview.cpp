/*
 * Builds what the preview pane shows of one stored game. read_stored_game_preview opens the
 * database without creating it, reads the PGN and the header row, and parses the PGN whole. It
 * attaches the stored measurement only when that measurement has plies. The other helpers turn the
 * header and tags into display text, write an edited tree back in a connection of its own, and
 * turn a ply's stored best SAN into a move on the caller's board.
 */
#include "chess_gui/analysis/game_preview.h"

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/text_trim.h"
#include "chesslib/pgn.h"

namespace analysis {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// The stored text as a whole game, or nothing when the reader cannot take all of it.
std::unique_ptr<chess::Game> whole_game(const std::string& pgn) {
    try {
        std::optional<chess::Game> game = chess::pgn::read_game(pgn);
        if (!game || !game->errors.empty()) return nullptr;
        return std::make_unique<chess::Game>(std::move(*game));
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

StoredGamePreview read_stored_game_preview(const QString& db_path, GameId id) {
    StoredGamePreview preview;
    std::optional<std::string> pgn;
    try {
        AnalysisDatabase db(db_path, MissingFile::Refuse);
        pgn = db.get_pgn(id);
        preview.header = db.get_game_header(id);
        // The header is read before this check, so a PGN that is empty or only whitespace still
        // gives NoPgn with the header filled.
        if (!pgn || trimmed(*pgn).empty()) return preview;
        preview.game = whole_game(*pgn);
        if (!preview.game) {
            preview.outcome = PreviewOutcome::BadPgn;
            return preview;
        }
        preview.outcome = PreviewOutcome::Game;
        // If the measurement cannot be read, the preview stays a plain Game.
        try {
            Measurement m = db.get_game(id);
            if (!m.plies.empty()) preview.measurement = std::move(m);
        } catch (const std::exception&) {
        }
    } catch (const FileNotFoundError& e) {
        // A new preview carries only the outcome and the message, so nothing read before the throw
        // is kept.
        StoredGamePreview gone;
        gone.outcome = PreviewOutcome::DatabaseGone;
        gone.message = e.what();
        return gone;
    } catch (const std::exception&) {
        return StoredGamePreview{};
    }
    return preview;
}

QString preview_title(const StoredGameHeader& h) {
    return QString::fromUtf8("%1 \u2013 %2  (%3, %4, %5)")
        .arg(text(h.white), text(h.black), text(h.date), h.eco.empty() ? QString::fromUtf8("\u2014") : text(h.eco),
             text(h.result));
}

QString preview_no_pgn_title(GameId id) { return QString::fromUtf8("Game #%1 \u2014 no PGN stored").arg(id); }

QString preview_bad_pgn_title(GameId id) { return QString::fromUtf8("Game #%1 \u2014 bad PGN").arg(id); }

std::pair<QString, QString> preview_opening(const chess::Game& game, const std::optional<StoredGameHeader>& header) {
    // Each tag falls back on its own: a game with an ECO tag but no Opening tag takes the opening
    // name from the row.
    std::string code = game.headers.value("ECO");
    std::string name = game.headers.value("Opening");
    if (code.empty() && header) code = header->eco;
    if (name.empty() && header) name = header->opening;
    return {text(code), text(name)};
}

bool write_back_pgn(const QString& db_path, GameId id, const std::string& pgn) {
    try {
        AnalysisDatabase db(db_path, MissingFile::Refuse);
        return db.set_pgn_text(id, pgn);
    } catch (const FileNotFoundError&) {
        throw;  // the user is told: the edit has nowhere to go
    } catch (const std::exception&) {
        return false;
    }
}

EngineBest engine_best_at(const Measurement& measurement, int ply, const chess::Board& board) {
    EngineBest best;
    // An out-of-range ply keeps the default kind, NoAnalysedMove; for example, ply 40 of a 40-ply
    // measurement is past the end.
    if (ply < 0 || ply >= static_cast<int>(measurement.plies.size())) return best;
    best.san = measurement.plies[static_cast<std::size_t>(ply)].best_san;
    if (best.san.empty()) {
        best.kind = EngineBest::Kind::NoBestMove;
        return best;
    }
    const std::optional<chess::Move> move = board.parse_san(best.san, &best.error);
    // A parse that gives a null move without an error message is labelled "not a move".
    if (!move || move->is_null()) {
        if (move) best.error = "not a move";
        best.kind = EngineBest::Kind::Unparsable;
        return best;
    }
    best.kind = EngineBest::Kind::Found;
    best.move = *move;
    return best;
}

QString unparsable_engine_move_text(const EngineBest& best) {
    return QString("Could not parse engine move '%1': %2").arg(text(best.san), text(best.error));
}

}  // namespace analysis
