// The import filter: a PGN file becomes a puzzle set when most of its entries
// are set-up positions with short main lines.
#include "chess_gui/training/puzzles.h"

#include "chesslib/pgn.h"

#include <QFile>

#include <stdexcept>

namespace {

// One FEN entry that passed the first look, before the line-less ones are sorted out.
struct Entry {
    QString fen;
    QStringList moves;
    QString event;
    QString comment;
};

// The first non-empty comment after a main-line move (one before the first move does not count).
QString first_comment(chess::Game& game) {
    for (const chess::GameNode* node : game.mainline()) {
        const QString text = QString::fromStdString(node->comment).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

// The reader fills in the roster tags it does not find with "?", PGN's
// "unknown": for a puzzle that is no stipulation at all.
QString event_of(const chess::Game& game) {
    const QString event = QString::fromStdString(game.headers.value("Event")).trimmed();
    return event == "?" ? QString() : event;
}

}  // namespace

namespace puzzles {

ImportReport parse_puzzle_text(const QByteArray& text) {
    ImportReport report;
    // Undecodable bytes become U+FFFD, so tags and comments stay readable text.
    chess::pgn::Reader reader(QString::fromUtf8(text).toUtf8().toStdString());

    std::vector<Entry> kept;
    bool any_line = false;
    // The reader keeps going past a damaged game; a failure that stops it
    // still leaves the games read up to there.
    for (;;) {
        std::optional<chess::Game> game;
        try {
            game = reader.read_game();
        } catch (const std::exception&) {
            break;
        }
        if (!game)
            break;
        const std::vector<chess::Move> moves = game->mainline_moves();
        const auto fen_tag = game->headers.get("FEN");
        if (!fen_tag) {
            ++(moves.empty() ? report.skipped_no_fen : report.skipped_games);
            continue;
        }
        const QString fen = QString::fromStdString(*fen_tag).trimmed();
        if (!chess::Board::from_fen(fen.toStdString())) {
            ++report.skipped_no_fen;
            continue;
        }
        ++report.fen_entries;
        if (int(moves.size()) > MAX_SOLUTION_PLIES) {
            ++report.skipped_games;
            continue;
        }
        ++report.short_entries;
        any_line = any_line || !moves.empty();
        Entry entry{fen, {}, event_of(*game), first_comment(*game)};
        for (const chess::Move& m : moves)
            entry.moves.append(QString::fromStdString(m.uci()));
        kept.push_back(std::move(entry));
    }

    for (Entry& entry : kept) {
        if (entry.moves.isEmpty()) {
            // In a set with solutions a line-less entry is damaged; in a set
            // without any, the engine judges every puzzle.
            if (any_line) {
                ++report.skipped_no_solution;
                continue;
            }
            ++report.unsolved;
        }
        Puzzle puzzle;
        puzzle.index = report.count();
        puzzle.fen = entry.fen;
        puzzle.solution_uci = std::move(entry.moves);
        puzzle.stipulation = entry.event;
        puzzle.comment = entry.comment;
        report.puzzles.push_back(std::move(puzzle));
    }
    return report;
}

ImportReport parse_puzzle_pgn(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()).toStdString());
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()).toStdString());
    return parse_puzzle_text(text);
}

}  // namespace puzzles
