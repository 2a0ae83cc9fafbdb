#pragma once
// What tactics training knows about a puzzle: the record with its derived
// texts, the score an attempt earns, the import filter that turns a PGN file
// into a puzzle set (and refuses game collections), the folder of the shipped
// sets and the place of the training store (PuzzleDatabase, puzzle_database.h).
#include "chesslib/board.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace puzzles {

// An entry whose main line is longer is a game, not a puzzle.
inline constexpr int MAX_SOLUTION_PLIES = 12;
// The share of short entries a file needs to count as a puzzle set.
inline constexpr double MIN_SHORT_FRACTION = 0.6;
// Percent earned when solving at the first, second, third and later attempt.
inline constexpr std::array<int, 4> ATTEMPT_SCORES{100, 60, 30, 10};
// Percent recorded when the solution was shown or the time ran out.
inline constexpr int SHOWN_SOLUTION_SCORE = 0;

// Percent for solving at `attempt` (counted from 1): 0 below 1, 10 beyond 4.
int score_for_attempt(int attempt);

}  // namespace puzzles

struct Puzzle {
    int index = 0;             // 0-based position in its set
    QString fen;               // the start position
    QStringList solution_uci;  // user moves and replies alternating; empty: judged by an engine
    QString stipulation;       // the PGN Event text
    QString comment;           // the first comment of the main line

    // The start position; nullopt for a FEN the rules library refuses (only
    // a damaged store holds one).
    std::optional<chess::Board> board() const;
    chess::Color side_to_move() const;
    // "White" or "Black".
    QString side_name() const;
    bool has_solution() const { return !solution_uci.isEmpty(); }
    // The moves the user has to find; 1 without a line (judged on the first move).
    int user_move_count() const;
    // "Mate in N" when the whole line is legal and ends in checkmate, else empty.
    QString outcome_label() const;
    // The text shown above the board: the outcome label, else a short Event
    // text that states a task ("to move", "to play", "win", "mate", "draw"),
    // else empty (Events that only credit a source are not shown).
    QString display_stipulation() const;
    // The line in SAN with move numbers ("1. Qh5 Nf6 2. Qxf7#", "12... Qh4 13. g3"),
    // up to its first unreadable or illegal move.
    QString solution_san() const;
    // The line as moves, up to its first unreadable or illegal move.
    std::vector<chess::Move> playable_line() const;

    friend bool operator==(const Puzzle& a, const Puzzle& b) {
        return a.index == b.index && a.fen == b.fen && a.solution_uci == b.solution_uci &&
               a.stipulation == b.stipulation && a.comment == b.comment;
    }
};

// What one import found.
struct ImportReport {
    std::vector<Puzzle> puzzles;  // indexed 0, 1, 2, ... in file order
    int skipped_games = 0;        // entries too long for a puzzle, or games without a FEN
    int skipped_no_fen = 0;       // no FEN tag and no moves, or a FEN the rules refuse
    int skipped_no_solution = 0;  // line-less entries in a file whose other entries have lines
    int unsolved = 0;             // line-less entries kept for the engine to judge
    int fen_entries = 0;
    int short_entries = 0;

    int count() const { return static_cast<int>(puzzles.size()); }
    double short_fraction() const { return fen_entries == 0 ? 0.0 : double(short_entries) / fen_entries; }
    bool looks_like_puzzle_set() const { return count() > 0 && short_fraction() >= puzzles::MIN_SHORT_FRACTION; }
};

namespace puzzles {

// Reads a PGN file as a puzzle set. Undecodable bytes are replaced; a file
// that cannot be read throws std::runtime_error with the reason.
ImportReport parse_puzzle_pgn(const QString& path);
// The same over PGN text already in memory.
ImportReport parse_puzzle_text(const QByteArray& text);

// A mean score as the windows show it: rounded half to even, then "%";
// "—" when there is none.
QString percent_text(std::optional<double> score);

// The set name of a puzzle file: its name without the last extension.
QString set_name_for(const QString& path);

// The shipped sets: <resource folder>/chess_gui/data/puzzles.
QString bundled_sets_dir();
// Its ".pgn" files (any letter case) as full paths in text order; none when
// the folder is missing.
QStringList bundled_set_files();
// training.db in the user data folder.
QString default_db_path();

}  // namespace puzzles
