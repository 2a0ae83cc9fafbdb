#pragma once
// The opening reference: named lines with ECO codes (chess_gui/data/openings.json),
// searched and browsed by the opening browser and named in the book panel,
// and the move statistics of master games (chess_gui/data/opening_stats.db).
#include "chesslib/board.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace openings {

struct OpeningLine {
    QString uci;  // moves from the standard start, single blanks between
    QString eco;  // the first letter is its volume
    QString opening;
    std::optional<QString> variation;  // may be absent or empty
    std::optional<QString> move;       // set by continuations(): the next move
};

struct OpeningMoveStat {
    QString uci;
    chess::Move move;
    QString san;
    qint64 games = 0;
    qint64 white = 0;
    qint64 draws = 0;
    qint64 black = 0;
    double score = 0;  // percent for the side to move
};

inline constexpr const char* STATS_FILENAME = "opening_stats.db";
inline constexpr std::array<std::pair<const char*, const char*>, 5> VOLUMES{{
    {"A", "Flank openings"},
    {"B", "Semi-open games"},
    {"C", "Open games and French"},
    {"D", "Closed and semi-closed games"},
    {"E", "Indian defences"},
}};

// Every line in file order; empty when the file cannot be read (see load_error).
const std::vector<OpeningLine>& all_lines();
// "{opening}, {variation}", or the opening alone when the variation is empty.
QString label(const OpeningLine& line);
// The most specific line that names the position, or none (also for a board
// whose game did not start from the standard position).
std::optional<OpeningLine> classify(const chess::Board& board);
// One line per next move beyond `moves` (the shortest such line, the first in
// file order among equals), sorted by the next move's text, with `move` set.
std::vector<OpeningLine> continuations(const QStringList& moves);
// The line's moves played from the standard start, up to the first move that
// is unreadable or illegal.
chess::Board board_for(const OpeningLine& line);
// The line in numbered SAN: "1.e4 e5 2.Nf3".
QString san_line(const OpeningLine& line);
// Lines whose folded opening or variation name contains the folded text, or
// whose ECO code does, in file order, at most `limit`. Folding ignores case
// and accents ("grunfeld" finds "Grünfeld").
std::vector<OpeningLine> search(const QString& text, int limit = 400);
// Lower case without accents.
QString fold(const QString& text);

QString stats_path();
// How each move of the position fared, most played first; empty when the
// database is missing or unreadable.
std::vector<OpeningMoveStat> stats_for(const chess::Board& board);

// Why openings.json could not be read on the last attempt; empty once it is
// loaded. A failed load is tried again on the next call.
QString load_error();
// Drops the loaded lines and the statistics connection (after the resource
// folder changed).
void forget_loaded_data();

}  // namespace openings
