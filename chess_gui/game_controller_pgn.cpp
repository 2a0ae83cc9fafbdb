// Game controller: the flat record, PGN files, the loaded game tree and the
// positions put on the board (opening lines, set-ups, analysis positions).
#include <QDate>
#include <QFileInfo>

#include "chess_gui/game_controller.h"
#include "chess_gui/paths.h"
#include "chess_gui/safe_write.h"
#include "chess_gui/uci_engine.h"
#include "chesslib/pgn.h"
#include "chesslib/pgn_file_edit.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A file's bytes; none (and the reason) when it cannot be read.
std::optional<std::string> read_bytes(const QString& path, QString* error) {
    // Empty when the file cannot be read, with the reason left in error by read_file_whole;
    // otherwise the file's whole content as a byte string.
    const std::optional<QByteArray> bytes = read_file_whole(path, error);
    if (!bytes) return std::nullopt;
    return bytes->toStdString();
}

// True for an empty string as well as one of only whitespace, since find_first_not_of then finds
// nothing.
bool is_blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// The start offset of each indexed game, in the index's order, as find_game takes them.
std::vector<std::uint64_t> offsets_of(const std::vector<chess::pgn::IndexEntry>& index) {
    std::vector<std::uint64_t> out;
    out.reserve(index.size());
    for (const auto& e : index) out.push_back(e.offset);
    return out;
}

}  // namespace

// --- The flat record ---------------------------------------------------------------------

void GameController::_reset_record(const chess::Board& start) {
    // Everything tied to the previous record goes, the loaded game tree included, and the result
    // returns to "*", an unfinished game.
    move_history_.clear();
    pgn_game_error_.clear();
    pgn_.clear_tree();
    record_start_ = start;
    record_base_plies_ = 0;
    game_resigned_ = false;  // a new record is no resigned game
    game_result_ = QStringLiteral("*");
}

// The first move of an empty record makes the board before it the record's start, so record_ply
// counts from there.
void GameController::_play_and_record(const chess::Move& move, const QString& eval, const QString& comment,
                                      const NagSet& nags) {
    if (move_history_.isEmpty()) {
        record_start_ = board_;
        record_base_plies_ = 0;
    }
    // SAN is taken before the push because it describes the move in the position it is played
    // from.
    const QString san = qs(board_.san(move));
    const chess::Color mover = board_.turn();
    board_.push(move);
    // The increment goes to the side that just moved, and only while a game is running; analysis
    // and loading add nothing.
    if (game_active_) (mover == chess::Color::White ? white_time_ms_ : black_time_ms_) += time_inc_ms_;
    move_history_.append(MoveRecord{move, san, eval, comment, nags});
}

// Plies pushed on the board since record_start_, plus record_base_plies_; e.g. a start with 2
// moves on its stack, a board with 7 and base 0 give ply 5.
int GameController::record_ply() const {
    return record_base_plies_ + static_cast<int>(board_.move_stack().size()) -
           static_cast<int>(record_start_.move_stack().size());
}

// Replays the record from its start, stopping at the record's end or at the first move illegal in
// the position reached, so a too large count gives the last reachable position.
chess::Board GameController::_record_position(int plies) const {
    chess::Board position = record_start_;
    for (int i = 0; i < plies && i < move_history_.size(); ++i) {
        if (!position.is_legal(move_history_[i].move)) break;
        position.push(move_history_[i].move);
    }
    return position;
}

// The board is rebuilt on record_start_, so the base offset goes back to 0 and record_ply again
// counts from the record's start.
void GameController::_rebuild_board(int plies) {
    board_ = _record_position(plies);
    record_base_plies_ = 0;
}

void GameController::set_annotation(int ply, const std::optional<QString>& comment,
                                    const std::optional<NagSet>& nags) {
    // Plies count from 1: ply 1 annotates move_history_[0]; ply 0 or one past the record does
    // nothing. An empty optional leaves that part as it is.
    if (ply - 1 < 0 || ply - 1 >= move_history_.size()) return;
    MoveRecord& record = move_history_[ply - 1];
    if (comment) record.comment = *comment;
    if (nags) record.nags = *nags;
    _emit_board_updated();
}

void GameController::navigate_to_ply(int ply) {
    // Ply 0 is the start and ply equal to the record's length its end. With a loaded tree the move
    // goes through the tree, so its cursor follows the board.
    if (ply < 0 || ply > move_history_.size()) return;
    if (has_game_tree()) {
        goto_node(mainline_node_at_ply(ply));
        return;
    }
    _rebuild_board(ply);
    _emit_board_updated();
    if (analysing()) analysis_.send_position();
}

// --- PGN files ---------------------------------------------------------------------------

PgnSaveTarget GameController::pgn_save_target(const QString& path) const {
    // A path that does not exist, or a blank file, gives the default target. An unreadable file is
    // reported as holding text, with the reason in target.error and no games counted.
    PgnSaveTarget target;
    if (!QFileInfo::exists(path)) return target;
    const std::optional<std::string> text = read_bytes(path, &target.error);
    if (!text) {
        target.holds_text = true;
        return target;
    }
    if (is_blank(*text)) return target;
    target.holds_text = true;
    const std::vector<chess::pgn::IndexEntry> index = chess::pgn::scan(*text);
    target.games = static_cast<int>(index.size());
    // Set only when a game was shown from file bytes and both paths resolve to the same absolute
    // path.
    target.read_from_it = !pgn_.shown_bytes().empty() && paths::absolute(path) == paths::absolute(pgn_.path());
    // this_game is set only when the shown game is found in the file's current text.
    if (const auto k = _shown_game_in(path, *text, index)) target.this_game = static_cast<int>(*k);
    return target;
}

std::optional<std::size_t> GameController::_shown_game_in(const QString& path, const std::string& text,
                                                          const std::vector<chess::pgn::IndexEntry>& index) const {
    // The shown game is searched for only in the file it was read from; find_game gets the current
    // offsets, the shown bytes and the index it was read at.
    if (pgn_.shown_bytes().empty() || paths::absolute(path) != paths::absolute(pgn_.path())) return std::nullopt;
    return chess::pgn::find_game(text, offsets_of(index), pgn_.shown_bytes(), static_cast<std::size_t>(pgn_.index()));
}

// A loaded tree is written as it stands, variations included; otherwise the flat record is turned
// into a game.
std::string GameController::_game_pgn_text() const {
    return pgn_.tree() ? chess::pgn::write(*pgn_.tree()) : chess::pgn::write(_played_game());
}

std::string GameController::pgn_text() const {
    // A played record stands alone with a blank line after it, as it always was written.
    return pgn_.tree() ? _game_pgn_text() : _game_pgn_text() + "\n";
}

// The headers the saved text would carry: the tree's own, or those built for the played record.
chess::Headers GameController::save_headers() const {
    return pgn_.tree() ? pgn_.tree()->headers : _played_game().headers;
}

// Built from the record with evaluations and comments, and given today's date in the PGN form
// yyyy.MM.dd.
chess::Game GameController::_played_game() const {
    chess::Game game = _record_as_game(rules::RecordComments::EvalAndComment);
    game.headers.set("Event", "Chess GUI Game");
    game.headers.set("Date", QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")).toStdString());
    QString white, black;
    // Otherwise the human's side follows player_color_, and the engine's side takes its name, or
    // "Engine" when no engine exists.
    if (engine_vs_engine_) {
        white = QStringLiteral("Engine 1");
        black = QStringLiteral("Engine 2");
    } else {
        const QString engine_name = engine_ ? engine_->name : QStringLiteral("Engine");
        white = player_color_ == chess::Color::White ? QStringLiteral("Human") : engine_name;
        black = player_color_ == chess::Color::White ? engine_name : QStringLiteral("Human");
    }
    game.headers.set("White", white.toStdString());
    game.headers.set("Black", black.toStdString());
    // The result the game ended with (a resignation or a flag fall included), else
    // the one its final position shows.
    QString result = game_result_;
    // For example, a record ending in checkmate but still marked "*" takes the result game_end
    // finds after replaying the main line from its start board.
    if (result == QLatin1String("*")) {
        chess::Board final_position = game.start_board();
        for (const chess::Move& m : game.mainline_moves()) final_position.push(m);
        if (const auto end = rules::game_end(final_position)) result = rules::pgn_result(end->result);
    }
    game.headers.set("Result", result.toStdString());
    return game;
}

// WholeFile writes only this game. ReplaceGame puts it over the shown game, so the count stays the
// same. Appending adds one game at the end, e.g. an appended text of 1302 bytes with a 300-byte
// game gives at = 1002.
bool GameController::save_pgn(const QString& path, QString* error, PgnSaveMode mode) {
    std::string text;
    std::uint64_t at = 0;  // where the game begins in the new text
    std::size_t number = 0;  // its place among the file's games
    std::size_t expected_games = 1;
    if (mode == PgnSaveMode::WholeFile) {
        text = pgn_text();
    } else {
        const std::string game = _game_pgn_text();
        const std::optional<std::string> old = read_bytes(path, error);
        if (!old) return false;
        const std::vector<chess::pgn::IndexEntry> index = chess::pgn::scan(*old);
        const std::string added = chess::pgn::with_line_breaks_of(*old, game);
        expected_games = index.size() + 1;
        if (mode == PgnSaveMode::ReplaceGame) {
            const std::optional<std::size_t> found = _shown_game_in(path, *old, index);
            if (!found) {
                if (error)
                    *error = QStringLiteral("The game no longer stands in the file as it was read: the file has "
                                            "changed since. Nothing was written.");
                return false;
            }
            number = *found;
            at = index[number].offset;
            // The span runs from the game's offset for the length of the bytes shown when it was
            // read.
            const chess::pgn::GameSpan span{at, at + pgn_.shown_bytes().size()};
            text = chess::pgn::replaced_game(*old, span, added);
            expected_games = index.size();
        } else {
            text = chess::pgn::appended_game(*old, added);
            number = index.size();
            at = text.size() - added.size();
        }
    }
    // What is written must read back with the game where it was put and the file's other games
    // as they were: where the joined text would read otherwise, nothing is written.
    const std::vector<chess::pgn::IndexEntry> index = chess::pgn::scan(text);
    // WholeFile skips this check; the other modes need the expected count, a game at number and
    // that game starting where it was put.
    if (mode != PgnSaveMode::WholeFile &&
        (index.size() != expected_games || number >= index.size() || index[number].offset != at)) {
        if (error)
            *error = QStringLiteral("The file would not read back with this game in place of its own. Nothing was "
                                    "written.");
        return false;
    }
    // Nothing is recorded unless the write succeeds. The navigator then takes the new file's
    // entries, the game's number and its bytes at its new offset, so a later ReplaceGame can find
    // it again.
    if (!write_file_safely(path, QByteArray::fromStdString(text), error)) return false;
    pgn_.saved_as(path, PgnNavigator::entries(index), static_cast<int>(number),
                  PgnNavigator::game_bytes(text, index.empty() ? 0 : index[number].offset));
    // Only a loaded tree shows a heading, and its index or count may have changed with the save.
    if (pgn_.tree()) {
        pgn_game_header_ = pgn_texts::game_header(pgn_.tree()->headers, pgn_.index(), pgn_.count());
        _emit_board_updated();
    }
    return true;
}

std::optional<QString> GameController::save_pgn_question() const {
    // Nothing to ask when no tree is loaded.
    if (!pgn_.tree()) return std::nullopt;
    return pgn_texts::skipped_text_question(*pgn_.tree());
}

QList<PgnIndexEntry> GameController::scan_pgn_games(const QString& path, QString* error) const {
    return PgnNavigator::scan(path, error);
}

bool GameController::load_pgn(const QString& path, int index) {
    QString error;
    const QList<PgnIndexEntry> entries = PgnNavigator::scan(path, &error);
    // An empty list shows the scan's reason, or a general message when the scan gave none.
    if (entries.isEmpty()) {
        emit status_message(error.isEmpty() ? QStringLiteral("No games found in that PGN file.") : error);
        return false;
    }
    // The navigator is opened on the file before the game is read, so a failed read leaves it on
    // the new file.
    pgn_.open(path, entries);
    return load_pgn_game(index);
}

bool GameController::load_pgn_text(const QString& text, int index) {
    std::string bytes = text.toStdString();
    const QList<PgnIndexEntry> entries = PgnNavigator::scan_text(bytes);
    if (entries.isEmpty()) {
        emit status_message(QStringLiteral("No games found in that text."));
        return false;
    }
    // The scanned text is moved into the navigator, which reads the game from it as it would from
    // a file.
    pgn_.open_text(std::move(bytes), entries);
    return load_pgn_game(index);
}

bool GameController::load_pgn_game(int index) {
    // Nothing is open, so nothing is read and no message is shown.
    if (pgn_.count() == 0) return false;
    std::string bytes;
    std::optional<chess::Game> game = pgn_.read_game(index, &bytes);
    if (!game) {
        emit status_message(QStringLiteral("Could not read that game from the PGN"));
        return false;
    }
    _apply_pgn_game(std::move(*game));
    // Stored only after a successful read and apply, so a failed read leaves the previous game's
    // bytes in place.
    pgn_.set_shown_bytes(std::move(bytes));
    return true;
}

bool GameController::next_pgn_game() {
    if (pgn_.index() + 1 >= pgn_.count()) return false;
    return load_pgn_game(pgn_.index() + 1);
}

bool GameController::prev_pgn_game() {
    // count is checked too, since index may be 0 when nothing is open.
    if (pgn_.index() <= 0 || pgn_.count() == 0) return false;
    return load_pgn_game(pgn_.index() - 1);
}

void GameController::_apply_pgn_game(chess::Game game) {
    // Any running game stops first; the record and board restart from the game's own start
    // position before the tree is taken over.
    stop_game();
    _reset_record(game.start_board());
    board_ = game.start_board();
    pgn_.set_tree(std::move(game));
    const chess::Game& tree = *pgn_.tree();
    // The board shows where the main line ends, so the tree's cursor stands there too:
    // stepping back, annotating and analysing start from the position on the board.
    chess::GameNode* shown = pgn_.tree().get();
    // The main line goes into the flat record up to its first illegal move; shown stays on the
    // tree's root when there are no moves or the first is illegal.
    for (chess::GameNode* node : pgn_.tree()->mainline()) {
        if (!board_.is_legal(node->move())) break;
        // split_eval separates a leading evaluation from the comment, so both fields of the record
        // are filled.
        const auto [eval, comment] = rules::split_eval(qs(node->comment));
        _play_and_record(node->move(), eval, comment, node->nags);
        shown = node;
    }
    pgn_.set_current(shown);
    // A loaded game has no clocks: the times of the game before it no longer apply.
    white_time_ms_ = black_time_ms_ = 0;

    // For example, index 0 of 3 games gives "Loaded game 1/3: White vs Black"; a single game gives
    // "Loaded: White vs Black". A known error is added after a dash.
    const int index = pgn_.index(), count = pgn_.count();
    pgn_game_header_ = pgn_texts::game_header(tree.headers, index, count);
    pgn_game_error_ = pgn_texts::first_error(tree);
    _emit_board_updated();
    const QString white = pgn_texts::player(tree.headers, "White"), black = pgn_texts::player(tree.headers, "Black");
    QString text = count > 1 ? QStringLiteral("Loaded game %1/%2: %3 vs %4").arg(index + 1).arg(count).arg(white, black)
                             : QStringLiteral("Loaded: %1 vs %2").arg(white, black);
    if (!pgn_game_error_.isEmpty()) text += QStringLiteral(" \u2014 ") + pgn_game_error_;
    emit status_message(text);
}

// --- The game tree -----------------------------------------------------------------------

bool GameController::has_game_tree() const { return pgn_.tree() && !game_active_; }

bool GameController::goto_node(chess::GameNode* node) {
    // A node set_current refuses leaves the board unchanged and returns false.
    if (!pgn_.set_current(node)) return false;
    board_ = node->board();
    _emit_board_updated();
    if (analysing()) analysis_.send_position();
    return true;
}

bool GameController::step_node(int delta) {
    // A null target means there is no step to take, and false is returned.
    chess::GameNode* target = pgn_.step_target(delta);
    return target && goto_node(target);
}

bool GameController::add_analysis_variation(const chess::Move& move) {
    // A root position that fails its checks takes no variation.
    if (play_refusal()) return false;
    chess::GameNode* child = pgn_.variation_for(move);
    return child && goto_node(child);
}

// --- Positions put on the board ----------------------------------------------------------

int GameController::load_opening_line(const QStringList& uci_moves, const QString& label) {
    // Moves are played from the standard start until one fails to parse as UCI or is illegal; e.g.
    // "e2e4", "e7e5", "zz" plays 2 and returns 2. No game is left running.
    stop_game();
    board_ = chess::Board();
    _reset_record(board_);
    for (const QString& text : uci_moves) {
        if (!chess::Move::from_uci(text.toStdString())) break;
        const auto move = board_.parse_uci(text.toStdString());
        if (!move) break;
        _play_and_record(*move);
    }
    pgn_game_header_ = label;
    _emit_board_updated();
    return move_history_.size();
}

void GameController::play_from_here(const NewGameSettings& settings) {
    // The kept record is the board's own path, so a position reached inside a
    // variation keeps the moves that really lead to it; known annotations stay.
    const chess::Board start = board_.root();
    QList<MoveRecord> kept;
    chess::Board replay = start;
    // The record ply of the board's root. E.g. record_ply 10 with 4 moves on the board's stack
    // gives 6, and those 4 moves are compared with record entries 6 to 9.
    const int first = record_ply() - static_cast<int>(board_.move_stack().size());
    for (const chess::Move& m : board_.move_stack()) {
        const int at = first + kept.size();
        // A matching record move keeps its evaluation, comment and glyphs; any other gets only
        // fresh SAN.
        if (at >= 0 && at < move_history_.size() && move_history_[at].move == m)
            kept.append(move_history_[at]);
        else
            kept.append(MoveRecord{m, qs(replay.san(m)), QString(), QString(), {}});
        replay.push(m);
    }
    // Record moves before the root are kept too, with the record's start; otherwise the record
    // starts at the root.
    if (first > 0) kept = move_history_.mid(0, first) + kept;
    const chess::Board record_start = first > 0 ? record_start_ : start;
    // new_game resets the record, so the kept moves are put back after it.
    new_game(settings, qs(board_.fen()));
    move_history_ = kept;
    record_start_ = record_start;
    record_base_plies_ = kept.size();
}

std::optional<QString> GameController::play_refusal() const {
    // A nonzero status means the root position fails a check; status_text names which.
    if (const std::uint32_t status = board_.root().status())
        return QStringLiteral("FEN: ") + qs(chess::status_text(status));
    return std::nullopt;
}

bool GameController::set_analysis_position(const QString& fen) {
    // Refused during a game; the FEN must parse and pass is_valid, which set_up_position does not
    // ask.
    if (game_active_) return false;
    const auto position = chess::Board::from_fen(fen.toStdString());
    if (!position || !position->is_valid()) return false;
    stop_analysis();
    board_ = *position;
    _reset_record(board_);
    pgn_game_header_ = QStringLiteral("Analysis position");
    _emit_board_updated();
    return true;
}

bool GameController::set_up_position(const QString& fen) {
    // A position against the rules is taken too: the user chose to look at it,
    // and everything that shows or analyses a board copes with one.
    const auto position = chess::Board::from_fen(fen.trimmed().toStdString());
    if (!position) return false;
    // A match's engines and its saved game belong to the old board.
    if (match_active() || tournament_active()) stop_match();
    // A game against the engine goes on from the new position with its clocks,
    // but what the engine owes for the old one is never played here.
    if (game_active_) {
        // An engine reply still owed for the old position is stopped or dropped.
        _drop_owed_answer();
        emit engine_output_outdated();
    }
    board_ = *position;
    _reset_record(board_);
    pgn_game_header_.clear();  // the heading of the dropped PGN game
    _emit_board_updated();
    if (analysing()) analysis_.send_position();
    // The engine is asked only if the new position has not ended the game, play is not paused, no
    // stale reply is pending and it is the engine's turn.
    if (game_active_ && !_check_game_over() && !paused_ && stale_bestmoves_ == 0 && board_.turn() != player_color_)
        _start_engine_move();
    return true;
}
