/*
 * Builds the game view's state from an analysed game and its optional PGN, and writes edited
 * annotations back into the stored PGN. The free functions replay the played SANs into one board
 * per ply, read each main-line comment and its NAGs into a cache with n + 1 entries, and rebuild
 * the PGN from that cache. GameViewModel holds these together with a cursor, an optional board for
 * the engine's best move, and a line of explored moves. shown_board picks the best-move board
 * first, then the end of the line, then the position at the cursor. load must come first: before
 * it, navigation and exploration do nothing and set_annotation fails.
 */
#include "chess_gui/analysis/game_view_model.h"

#include <algorithm>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/annotations.h"
#include "chess_gui/analysis/san_parser.h"
#include "chess_gui/analysis/text_trim.h"
#include "chesslib/pgn.h"

namespace analysis {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The legal move a recorded SAN names on the board, or nothing.
std::optional<chess::Move> legal_move(const chess::Board& board, std::string_view san) {
    // Parsing alone can yield a move that is not legal here, so is_legal is checked too; that lets
    // callers apply the result with push_unchecked.
    const auto move = parse_played_move(board, san);
    if (!move || !board.is_legal(*move)) return std::nullopt;
    return move;
}

// The stored comment carries its mark commands; parse_comment splits them into squares and arrows
// and leaves the plain text.
PlyAnnotation annotation_of(const chess::GameNode& node) {
    const ParsedComment parsed = parse_comment(q(node.comment));
    return {parsed.text, node.nags, parsed.squares, parsed.arrows};
}

// The inverse of annotation_of: build_comment puts the marks back into the comment text, and the
// node's NAG set is replaced whole.
void store_annotation(chess::GameNode& node, const PlyAnnotation& entry) {
    node.comment = build_comment(entry.comment, entry.squares, entry.arrows).toStdString();
    node.nags = entry.nags;
}

}  // namespace

chess::Board start_position_of(const std::optional<std::string>& pgn_text) {
    if (pgn_text) {
        if (const auto game = chess::pgn::read_game(*pgn_text)) return game->start_board();
    }
    return chess::Board();
}

// Each position is a copy of one board played forward: its history is
// allocated once at its size, not copied from the position before and grown.
std::vector<chess::Board> build_positions(const Measurement& m, const chess::Board& start) {
    // Reserving n + 1 boards keeps push_back from reallocating and copying every board built so
    // far.
    std::vector<chess::Board> positions;
    positions.reserve(m.plies.size() + 1);
    positions.push_back(start);
    chess::Board board = start;
    // Once a ply fails, later plies are not tried, even ones legal on the frozen board, and a
    // board is still pushed for each ply. Example: plies e4, an unreadable SAN, e5 give start,
    // after e4, after e4, after e4, so positions_[k] exists for every k in 0..n.
    bool frozen = false;
    for (const PlyMeasurement& ply : m.plies) {
        if (!frozen) {
            if (const auto move = legal_move(board, ply.played_san))
                board.push_unchecked(*move);
            else
                frozen = true;
        }
        positions.push_back(board);
    }
    return positions;
}

AnnotationCache annotation_cache_from_pgn(const std::optional<std::string>& pgn_text, int n_plies) {
    // The cache is sized n + 1 even without a PGN, so set_marks and set_annotation have an entry
    // at every ply; a negative count still yields the single entry 0.
    AnnotationCache cache(static_cast<std::size_t>(std::max(n_plies, 0)) + 1);
    if (!pgn_text) return cache;
    std::optional<chess::Game> game = chess::pgn::read_game(*pgn_text);
    if (!game) return cache;
    // Entry 0 comes from the game node itself, which holds the comment and NAGs written before the
    // first move.
    cache[0] = annotation_of(*game);
    std::size_t k = 1;
    for (const chess::GameNode* node : game->mainline()) {
        // A PGN longer than the measurement is cut off here; a shorter one leaves the later
        // entries empty.
        if (k >= cache.size()) break;
        cache[k++] = annotation_of(*node);
    }
    return cache;
}

std::optional<std::string> pgn_with_annotations(const std::string& stored_pgn, const AnnotationCache& cache) {
    // Both sides of the final comparison are trimmed, so the rebuilt text does not count as
    // changed when only surrounding whitespace differs.
    const std::string_view stored = trimmed(stored_pgn);
    if (stored.empty() || cache.empty()) return std::nullopt;
    std::optional<chess::Game> game = chess::pgn::read_game(stored);
    if (!game) return std::nullopt;
    store_annotation(*game, cache[0]);
    std::size_t k = 1;
    // Main-line nodes past the end of the cache keep the annotations they already had.
    for (chess::GameNode* node : game->mainline()) {
        if (k >= cache.size()) break;
        store_annotation(*node, cache[k++]);
    }
    std::string rebuilt(trimmed(chess::pgn::write(*game)));
    if (rebuilt == stored) return std::nullopt;
    return rebuilt;
}

std::optional<std::string> read_stored_pgn(const QString& db_path, GameId game_id) {
    try {
        // Refuse makes the database fail rather than create a file; any failure here is reported
        // as nothing.
        AnalysisDatabase db(db_path, MissingFile::Refuse);
        return db.get_pgn(game_id);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool write_back_annotations(const QString& db_path, GameId game_id, const AnnotationCache& cache) {
    try {
        AnalysisDatabase db(db_path, MissingFile::Refuse);
        const std::optional<std::string> stored = db.get_pgn(game_id);
        if (!stored) return false;
        const std::optional<std::string> rebuilt = pgn_with_annotations(*stored, cache);
        // An unchanged PGN gives nothing from pgn_with_annotations, so no write happens and the
        // result is false; otherwise set_pgn_text decides the result.
        return rebuilt && db.set_pgn_text(game_id, *rebuilt);
    } catch (const FileNotFoundError&) {
        throw;  // the user is told: the edit has nowhere to go
    } catch (const std::exception&) {
        // An annotation that cannot be stored stays on screen; the stored game is left as it was.
        return false;
    }
}

// p counts the plies played before move i, so an even p is a White move numbered p / 2 + 1.
// Example: start_ply 3 with c6, Bb5 gives p = 3 → "2... c6", then p = 4 → "3. Bb5". Only a Black
// move that opens the line gets "N..."; later Black moves are written bare.
QString exploration_moves_text(int start_ply, const QStringList& sans) {
    QStringList parts;
    for (int i = 0; i < sans.size(); ++i) {
        const int p = start_ply + i;
        const int number = p / 2 + 1;
        if (p % 2 == 0)
            parts << QStringLiteral("%1. %2").arg(number).arg(sans[i]);
        else if (i == 0)
            parts << QStringLiteral("%1... %2").arg(number).arg(sans[i]);
        else
            parts << sans[i];
    }
    return parts.join(QLatin1Char(' '));
}

// --- GameViewModel ---------------------------------------------------------------------

void GameViewModel::load(const Measurement& m, const std::optional<std::string>& pgn_text) {
    // measurement_ must be set first: n_plies() reads it to size the cache, and positions are
    // built from it.
    measurement_ = m;
    positions_ = build_positions(m, start_position_of(pgn_text));
    cache_ = annotation_cache_from_pgn(pgn_text, n_plies());
    loaded_ = true;
    current_ = 0;
    drop_views();
}

const PlyMeasurement* GameViewModel::ply(int k) const {
    // Plies are numbered 1..n, and ply k lives at index k - 1.
    if (k < 1 || k > n_plies()) return nullptr;
    return &measurement_.plies[static_cast<std::size_t>(k - 1)];
}

void GameViewModel::go_to_ply(int k) {
    if (!loaded_) return;
    // Out-of-range targets are clamped rather than rejected, so step(±1) at either end stays on
    // the first or last ply.
    current_ = std::clamp(k, 0, n_plies());
    drop_views();
}

void GameViewModel::drop_views() {
    best_move_board_.reset();
    line_.clear();
    // The next line will start from the cursor unless explore_alternative sets another start.
    line_start_ = current_;
}

bool GameViewModel::show_best_move(int k, std::string_view side) {
    const PlyMeasurement* p = ply(k);
    // A ply of the other side gives false without touching any view.
    if (!p || p->side != side) return false;
    // positions_[k - 1] is the board before ply k. If the replay froze earlier, this is the frozen
    // board, so the best move may not be legal there and false comes back.
    chess::Board board = positions_[static_cast<std::size_t>(k - 1)];
    const auto move = legal_move(board, p->best_san);
    if (!move) return false;
    board.push_unchecked(*move);
    best_move_board_ = std::move(board);
    return true;
}

bool GameViewModel::explore_move(const chess::Move& move) {
    if (!loaded_) return false;
    // A running line continues from its last board; without one, the move is played from the
    // position at the cursor.
    chess::Board board = line_.empty() ? positions_[static_cast<std::size_t>(current_)] : line_.back().after;
    if (!board.is_legal(move)) return false;
    // The start is fixed only when a line begins, so later moves keep the numbering of its first
    // move.
    if (line_.empty()) line_start_ = current_;
    // The SAN must be written before the move is pushed, because it depends on the position the
    // move is played from.
    const QString san = q(board.san(move));
    board.push_unchecked(move);
    // The best-move view is dropped so that shown_board shows the line's new end.
    best_move_board_.reset();
    line_.push_back({san, std::move(board)});
    return true;
}

bool GameViewModel::explore_alternative(std::string_view san) {
    // Ply 0 has no move to replace. The alternative is played from the position before the current
    // ply, positions_[current_ - 1].
    if (!loaded_ || current_ < 1) return false;
    chess::Board board = positions_[static_cast<std::size_t>(current_ - 1)];
    const auto move = legal_move(board, san);
    if (!move) return false;
    const QString written = q(board.san(*move));
    board.push_unchecked(*move);
    best_move_board_.reset();
    line_.clear();
    // The line starts one ply earlier than the cursor. Example: current_ 4 gives line_start_ 3, so
    // the text reads "2... X".
    line_start_ = current_ - 1;
    line_.push_back({written, std::move(board)});
    return true;
}

void GameViewModel::back_one() {
    // With an empty line, only the best-move view is cleared; line_start_ is kept for the next
    // line.
    best_move_board_.reset();
    if (!line_.empty()) line_.pop_back();
}

void GameViewModel::return_to_game() {
    best_move_board_.reset();
    line_.clear();
}

QString GameViewModel::exploration_text() const {
    QStringList sans;
    for (const LineMove& m : line_) sans << m.san;
    // With no line, this is the prefix followed by an empty move text.
    return EXPLORATION_PREFIX + exploration_moves_text(line_start_, sans);
}

chess::Board GameViewModel::shown_board() const {
    if (best_move_board_) return *best_move_board_;
    if (!line_.empty()) return line_.back().after;
    // Before any load, positions_ is empty and the standard start is shown.
    if (positions_.empty()) return chess::Board();
    return positions_[static_cast<std::size_t>(current_)];
}

void GameViewModel::set_marks(const QList<SquareMark>& squares, const QList<ArrowMark>& arrows) {
    // The cache is empty before a load, so marks are ignored then. Afterwards they go to the
    // cursor's entry even while a line or best move is shown.
    if (cache_.empty()) return;
    PlyAnnotation& entry = cache_[static_cast<std::size_t>(current_)];
    entry.squares = squares;
    entry.arrows = arrows;
}

bool GameViewModel::set_annotation(int k, const QString& comment, const std::set<int>& nags) {
    // Valid k is 0..n after a load; before one the cache is empty, so every k fails.
    if (k < 0 || k >= static_cast<int>(cache_.size())) return false;
    PlyAnnotation& entry = cache_[static_cast<std::size_t>(k)];
    entry.comment = comment;
    entry.nags = nags;
    return true;
}

}  // namespace analysis
