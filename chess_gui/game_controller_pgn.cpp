// Game controller: PGN files, the loaded game tree and positions put on the board.
#include <QDate>
#include <QFile>
#include <QSaveFile>

#include "chess_gui/game_controller.h"
#include "chess_gui/uci_engine.h"
#include "chesslib/pgn.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QString tag(const chess::Headers& headers, const char* name) { return qs(headers.value(name, "")); }

QString player(const chess::Headers& headers, const char* name) {
    const QString value = tag(headers, name);
    return value.isEmpty() ? QStringLiteral("?") : value;
}

// Writes the whole text beside the target first, so a failed save keeps the old file.
bool write_file_safely(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

bool GameController::save_pgn(const QString& path, QString* error) {
    if (pgn_game) return write_file_safely(path, QByteArray::fromStdString(chess::pgn::write(*pgn_game)), error);

    chess::Game game = rules::record_game(_record_start, move_history, rules::RecordComments::EvalAndComment);
    game.headers.set("Event", "Chess GUI Game");
    game.headers.set("Date", QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    QString white, black;
    if (engine_vs_engine) {
        white = QStringLiteral("Engine 1");
        black = QStringLiteral("Engine 2");
    } else {
        const QString engine_name = engine ? engine->name : QStringLiteral("Engine");
        white = player_color == chess::Color::White ? QStringLiteral("Human") : engine_name;
        black = player_color == chess::Color::White ? engine_name : QStringLiteral("Human");
    }
    game.headers.set("White", white.toStdString());
    game.headers.set("Black", black.toStdString());
    // The result is read from the final position: a game lost on time or resigned stays "*".
    chess::Board final_position = game.start_board();
    for (const chess::Move& m : game.mainline_moves()) final_position.push(m);
    const auto end = rules::game_end(final_position);
    QString result = QStringLiteral("*");
    if (end) result = end->result == QLatin1String("1/2") ? QStringLiteral("1/2-1/2") : end->result;
    game.headers.set("Result", result.toStdString());
    return write_file_safely(path, QByteArray::fromStdString(chess::pgn::write(game)) + "\n", error);
}

QList<PgnIndexEntry> GameController::scan_pgn_games(const QString& path, QString* error) const {
    std::string reason;
    const auto index = chess::pgn::scan_file(path.toStdString(), &reason);
    QList<PgnIndexEntry> entries;
    if (!index) {
        if (error) *error = qs(reason);
        return entries;
    }
    for (const auto& e : *index) {
        PgnIndexEntry entry;
        entry.offset = static_cast<qint64>(e.offset);
        entry.white = player(e.headers, "White");
        entry.black = player(e.headers, "Black");
        entry.event = tag(e.headers, "Event");
        entry.date = tag(e.headers, "Date");
        entry.result = tag(e.headers, "Result");
        entry.eco = tag(e.headers, "ECO");
        entries.append(entry);
    }
    return entries;
}

bool GameController::load_pgn(const QString& path, int index) {
    QString error;
    const QList<PgnIndexEntry> entries = scan_pgn_games(path, &error);
    if (entries.isEmpty()) {
        emit status_message(error.isEmpty() ? QStringLiteral("No game found in PGN file") : error);
        return false;
    }
    _pgn_path = path;
    _pgn_games = entries;
    return load_pgn_game(index);
}

bool GameController::load_pgn_game(int index) {
    if (_pgn_games.isEmpty()) return false;
    index = std::clamp(index, 0, static_cast<int>(_pgn_games.size()) - 1);
    std::optional<chess::Game> game;
    if (auto reader = chess::pgn::Reader::open_file(_pgn_path.toStdString())) {
        reader->seek(static_cast<std::uint64_t>(_pgn_games[index].offset));
        game = reader->read_game();
    }
    if (!game) {
        emit status_message(QStringLiteral("Could not read that game from the PGN"));
        return false;
    }
    _pgn_game_index = index;
    _apply_pgn_game(std::move(*game));
    return true;
}

bool GameController::next_pgn_game() {
    if (_pgn_game_index + 1 >= _pgn_games.size()) return false;
    return load_pgn_game(_pgn_game_index + 1);
}

bool GameController::prev_pgn_game() {
    if (_pgn_game_index <= 0 || _pgn_games.isEmpty()) return false;
    return load_pgn_game(_pgn_game_index - 1);
}

void GameController::_apply_pgn_game(chess::Game game) {
    stop_game();
    _reset_record(game.start_board());
    board = game.start_board();
    pgn_game = std::make_shared<chess::Game>(std::move(game));
    current_node = pgn_game.get();
    for (chess::GameNode* node : pgn_game->mainline()) {
        if (!board.is_legal(node->move())) break;
        const auto [eval, comment] = rules::split_eval(qs(node->comment));
        _play_and_record(node->move(), eval, comment, node->nags);
    }
    game_active = false;

    const chess::Headers& h = pgn_game->headers;
    const QString white = player(h, "White"), black = player(h, "Black");
    QStringList parts{QStringLiteral("%1 vs %2").arg(white, black)};
    const QString event = tag(h, "Event"), date = tag(h, "Date"), result = tag(h, "Result");
    if (!event.isEmpty()) parts << event;
    if (!date.isEmpty() && date != QLatin1String("????.??.??")) parts << date;
    if (!result.isEmpty() && result != QLatin1String("*")) parts << result;
    const int count = _pgn_games.size();
    if (count > 1) parts << QStringLiteral("Game %1 of %2").arg(_pgn_game_index + 1).arg(count);
    _pgn_game_header = parts.join(QStringLiteral(" | "));
    _emit_board_updated();
    if (count > 1)
        emit status_message(QStringLiteral("Loaded game %1/%2: %3 vs %4").arg(_pgn_game_index + 1).arg(count).arg(white, black));
    else
        emit status_message(QStringLiteral("Loaded: %1 vs %2").arg(white, black));
}

bool GameController::has_game_tree() const { return pgn_game && !game_active; }

bool GameController::goto_node(chess::GameNode* node) {
    if (!node || !pgn_game || node->game() != pgn_game.get()) return false;
    current_node = node;
    board = node->board();
    _emit_board_updated();
    if (analysing && _analysis_engine) _analysis_send_position();
    return true;
}

chess::GameNode* GameController::mainline_node_at_ply(int ply) const {
    if (!pgn_game) return nullptr;
    chess::GameNode* node = pgn_game.get();
    for (int k = 0; k < ply && node->next(); ++k) node = node->next();
    return node;
}

bool GameController::step_node(int delta) {
    if (!pgn_game || !current_node || delta == 0) return false;
    chess::GameNode* target = delta > 0 ? current_node->next() : current_node->parent();
    return target && goto_node(target);
}

std::optional<int> GameController::mainline_ply_of_node(const chess::GameNode* node) const {
    if (!pgn_game || !node) return std::nullopt;
    int ply = 0;
    for (const chess::GameNode* n = pgn_game->next(); n; n = n->next()) {
        ++ply;
        if (n == node) return ply;
    }
    return std::nullopt;
}

bool GameController::add_analysis_variation(const chess::Move& move) {
    if (!pgn_game || !current_node || !current_node->board().is_legal(move)) return false;
    chess::GameNode* child = current_node->variation(move);
    if (!child) child = current_node->add_variation(move);
    return goto_node(child);
}

int GameController::load_opening_line(const QStringList& uci_moves, const QString& label) {
    stop_game();
    board = chess::Board();
    _reset_record(board);
    for (const QString& text : uci_moves) {
        if (!chess::Move::from_uci(text.toStdString())) break;
        const auto move = board.parse_uci(text.toStdString());
        if (!move) break;
        _play_and_record(*move);
    }
    _pgn_game_header = label;
    _emit_board_updated();
    return move_history.size();
}

void GameController::play_from_here(chess::Color color, int elo_level_idx, qint64 base_ms, qint64 inc_ms,
                                    qint64 move_ms, const QString& style, int hash_mb, int threads,
                                    const QString& book_path, const QString& syzygy_path) {
    // The kept record is the board's own path, so a position reached inside a
    // variation keeps the moves that really lead to it; known annotations stay.
    const chess::Board start = board.root();
    QList<MoveRecord> kept;
    chess::Board replay = start;
    const int first = _board_record_ply() - static_cast<int>(board.move_stack().size());
    for (const chess::Move& m : board.move_stack()) {
        const int at = first + kept.size();
        if (at >= 0 && at < move_history.size() && move_history[at].move == m)
            kept.append(move_history[at]);
        else
            kept.append(MoveRecord{m, qs(replay.san(m)), QString(), QString(), {}});
        replay.push(m);
    }
    if (first > 0) kept = move_history.mid(0, first) + kept;
    const chess::Board record_start = first > 0 ? _record_start : start;
    new_game(color, elo_level_idx, base_ms, inc_ms, move_ms, qs(board.fen()), style, hash_mb, threads, book_path,
             syzygy_path);
    move_history = kept;
    _record_start = record_start;
    _record_base_plies = kept.size();
}

void GameController::play_from_here(const NewGameSettings& s) {
    play_from_here(s.player_color, s.elo_level_idx, s.time_base_ms, s.time_inc_ms, s.movetime_ms, s.style,
                   s.hash_mb, s.threads, s.book_path, s.syzygy_path);
}

void GameController::set_annotation(int ply, const std::optional<QString>& comment,
                                    const std::optional<NagSet>& nags) {
    if (ply - 1 < 0 || ply - 1 >= move_history.size()) return;
    MoveRecord& record = move_history[ply - 1];
    if (comment) record.comment = *comment;
    if (nags) record.nags = *nags;
    _emit_board_updated();
}

void GameController::navigate_to_ply(int ply) {
    if (ply < 0 || ply > move_history.size()) return;
    if (has_game_tree()) {
        goto_node(mainline_node_at_ply(ply));
        return;
    }
    _rebuild_board(ply);
    _emit_board_updated();
    if (analysing) _analysis_send_position();
}

bool GameController::set_analysis_position(const QString& fen) {
    if (game_active) return false;
    const auto position = chess::Board::from_fen(fen.toStdString());
    if (!position || !position->is_valid()) return false;
    stop_analysis();
    board = *position;
    _reset_record(board);
    _pgn_game_header = QStringLiteral("Analysis position");
    _emit_board_updated();
    return true;
}
