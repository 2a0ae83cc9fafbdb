#pragma once
// What the game view shows of one analysed game, without widgets: the position
// after every ply, the cursor, the engine's best move in place of the played
// one, lines the user explores from the game, and the annotations of every ply
// with the way they are written back into the stored PGN.
//
// Ply k is plies[k - 1] of the measurement: the record's own "ply" numbers are
// not used (analysis logs number them by log entry).
#include <QList>
#include <QString>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/measurements.h"
#include "chess_gui/board_marks.h"
#include "chesslib/board.h"

namespace analysis {

// The annotations of one position: entry 0 is the game's own, entry k the one
// after ply k.
struct PlyAnnotation {
    QString comment;  // without its mark commands
    std::set<int> nags;
    QList<SquareMark> squares;
    QList<ArrowMark> arrows;
};
using AnnotationCache = std::vector<PlyAnnotation>;

// The position a game's PGN text starts from (its SetUp/FEN tags), else the
// standard start; an unreadable text gives the standard start too.
chess::Board start_position_of(const std::optional<std::string>& pgn_text);

// Position 0 is `start`, then one position per ply. At the first played move
// that cannot be read or is not legal the positions stop changing.
std::vector<chess::Board> build_positions(const Measurement& m, const chess::Board& start);

// n + 1 entries filled from the first game of the text: the game's own comment
// and NAGs, then its main-line moves (those beyond n are ignored). Without a
// readable game the entries stay empty.
AnnotationCache annotation_cache_from_pgn(const std::optional<std::string>& pgn_text, int n_plies);

// The stored PGN with every main-line comment and NAG set (and the game's own)
// replaced by the cache's entries, comments rebuilt with their marks;
// variations keep theirs. Nothing when the text holds no game or the result
// equals the text (both trimmed).
std::optional<std::string> pgn_with_annotations(const std::string& stored_pgn, const AnnotationCache& cache);

// The stored PGN of a game, or nothing when it cannot be read.
std::optional<std::string> read_stored_pgn(const QString& db_path, GameId game_id);
// Reads the stored PGN afresh and writes the cache into it when that changes
// it. True when something was written; failures write nothing. A database
// file that is gone is not made again: FileNotFoundError says so.
bool write_back_annotations(const QString& db_path, GameId game_id, const AnnotationCache& cache);

// "2... c6 3. Bb5": the moves of a line that starts after `start_ply` plies.
QString exploration_moves_text(int start_ply, const QStringList& sans);
inline const QString EXPLORATION_PREFIX = QStringLiteral("Exploring (ratings still describe the played game): ");

class GameViewModel {
public:
    // Shows the game at ply 0. `pgn_text` is the text the annotations and the
    // start position come from (none: the standard start, no annotations).
    void load(const Measurement& m, const std::optional<std::string>& pgn_text);

    bool loaded() const { return loaded_; }
    const Measurement& measurement() const { return measurement_; }
    int n_plies() const { return static_cast<int>(measurement_.plies.size()); }
    int current_ply() const { return current_; }
    const chess::Board& position(int k) const { return positions_.at(k); }
    // The ply k record (1..n), or nothing.
    const PlyMeasurement* ply(int k) const;

    // Clamps to 0..n and drops a best-move view or an exploration line.
    // Nothing before a load.
    void go_to_ply(int k);
    void step(int delta) { go_to_ply(current_ + delta); }

    // The engine's best move of ply k in place of the played one, when `side`
    // played it and the move is legal there; false otherwise (nothing changes).
    bool show_best_move(int k, std::string_view side);
    bool showing_best_move() const { return best_move_board_.has_value(); }

    // A move on the board: continues the running line, or starts one from the
    // current ply. False when it is not legal there.
    bool explore_move(const chess::Move& move);
    // An alternative of the current ply: a new line from the position before it.
    bool explore_alternative(std::string_view san);
    void back_one();
    void return_to_game();
    bool exploring() const { return !line_.empty(); }
    // The bar's text: EXPLORATION_PREFIX and the line's moves.
    QString exploration_text() const;

    // The position the board shows now.
    chess::Board shown_board() const;

    const AnnotationCache& annotations() const { return cache_; }
    // Marks drawn on the board belong to the current game ply, whatever it shows.
    void set_marks(const QList<SquareMark>& squares, const QList<ArrowMark>& arrows);
    // False for a ply outside 0..n.
    bool set_annotation(int k, const QString& comment, const std::set<int>& nags);

private:
    void drop_views();

    struct LineMove {
        QString san;
        chess::Board after;
    };

    bool loaded_ = false;
    Measurement measurement_;
    std::vector<chess::Board> positions_;
    AnnotationCache cache_;
    int current_ = 0;
    std::optional<chess::Board> best_move_board_;
    std::vector<LineMove> line_;
    int line_start_ = 0;
};

}  // namespace analysis
