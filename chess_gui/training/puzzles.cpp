/*
 * Turns a stored puzzle into what the trainer shows and plays: the start board, the side to move,
 * the playable part of the solution, a mate label and a filtered Event text. It also gives the
 * attempt score, the percent text, and the paths of the shipped sets and of the store. The derived
 * texts build on each other: display_stipulation asks outcome_label, which replays playable_line
 * from board(). Each of them parses the FEN again on every call; nothing is cached.
 */
#include "chess_gui/training/puzzles.h"

#include "chess_gui/paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace puzzles {

// ATTEMPT_SCORES has four entries, so attempt 2 reads index 1 (60) and attempt 7 falls back to the
// last entry (10).
int score_for_attempt(int attempt) {
    if (attempt < 1)
        return 0;
    if (attempt > int(ATTEMPT_SCORES.size()))
        return ATTEMPT_SCORES.back();
    return ATTEMPT_SCORES[attempt - 1];
}

// A missing score shows an em dash, so a set without results looks different from one averaging
// 0%. For example, 62.5 shows as 62% and 63.5 as 64%.
QString percent_text(std::optional<double> score) {
    if (!score)
        return QString::fromUtf8("\u2014");
    // nearbyint rounds halves to even under the default rounding mode.
    return QString::number(static_cast<long long>(std::nearbyint(*score))) + '%';
}

QString set_name_for(const QString& path) { return QFileInfo(path).completeBaseName(); }

QString bundled_sets_dir() { return QDir(paths::resource_dir()).filePath("chess_gui/data/puzzles"); }

// Only regular files are listed. std::sort orders the names by plain QString comparison, so upper
// case comes first: "Zugzwang.pgn" sorts before "endgames.pgn".
QStringList bundled_set_files() {
    const QDir dir(bundled_sets_dir());
    if (!dir.exists())
        return {};
    QStringList files;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files))
        if (info.fileName().endsWith(".pgn", Qt::CaseInsensitive))
            files.append(info.absoluteFilePath());
    std::sort(files.begin(), files.end());
    return files;
}

QString default_db_path() { return QDir(paths::data_dir()).filePath("training.db"); }

}  // namespace puzzles

namespace {

// Words of an Event text that state a task rather than credit a source.
const char* const TASK_WORDS[] = {"to move", "to play", "win", "mate", "draw"};
// An Event of this many characters or more is never shown, even when it contains a task word.
constexpr int MAX_SHOWN_EVENT_LENGTH = 60;

}  // namespace

std::optional<chess::Board> Puzzle::board() const { return chess::Board::from_fen(fen.toStdString()); }

// Falls back to White when the FEN does not parse, so callers always get a colour.
chess::Color Puzzle::side_to_move() const {
    const auto start = board();
    return start ? start->turn() : chess::Color::White;
}

QString Puzzle::side_name() const { return side_to_move() == chess::Color::White ? "White" : "Black"; }

// User moves and replies alternate, so a 3-ply line and a 4-ply line both ask for 2 user moves.
int Puzzle::user_move_count() const { return has_solution() ? (int(solution_uci.size()) + 1) / 2 : 1; }

// Each move is parsed against the position after the moves before it, so one unreadable or illegal
// move ends the line and drops everything after it.
std::vector<chess::Move> Puzzle::playable_line() const {
    std::vector<chess::Move> line;
    auto position = board();
    if (!position)
        return line;
    for (const QString& text : solution_uci) {
        const auto move = position->parse_uci(text.toStdString());
        if (!move)
            break;
        position->push(*move);
        line.push_back(*move);
    }
    return line;
}

QString Puzzle::outcome_label() const {
    const std::vector<chess::Move> line = playable_line();
    // A line that playable_line cut short is shorter than solution_uci and gets no label. A
    // non-empty line means the FEN parsed, which is why board() is dereferenced below without a
    // check.
    if (line.empty() || int(line.size()) != solution_uci.size())
        return QString();
    chess::Board end = *board();
    for (const chess::Move& m : line)
        end.push(m);
    // A 3-ply line ending in checkmate reads "Mate in 2".
    return end.is_checkmate() ? QStringLiteral("Mate in %1").arg(user_move_count()) : QString();
}

QString Puzzle::display_stipulation() const {
    const QString label = outcome_label();
    if (!label.isEmpty())
        return label;
    const QString event = stipulation.trimmed();
    if (event.size() >= MAX_SHOWN_EVENT_LENGTH)
        return QString();
    // The match is a case-insensitive substring test, so "White to move and win" is shown as it
    // stands.
    for (const char* word : TASK_WORDS)
        if (event.contains(QLatin1String(word), Qt::CaseInsensitive))
            return event;
    return QString();
}

// Stops wherever playable_line stops. An unparsable FEN gives an empty text.
QString Puzzle::solution_san() const {
    const auto start = board();
    return start ? QString::fromStdString(start->variation_san(playable_line())) : QString();
}
