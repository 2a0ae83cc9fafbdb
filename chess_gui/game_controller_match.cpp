// Game controller: engine matches and round-robin tournaments.
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <numeric>
#include <vector>

#include "chess_gui/game_controller.h"
#include "chess_gui/gui_log.h"
#include "chess_gui/paths.h"
#include "chess_gui/uci_engine.h"
#include "chesslib/pgn.h"

namespace {

// A new match file's path in the user's matches folder, named by the local time.
QString new_match_file(const QString& kind) {
    // Creates the matches folder under the data directory if needed and stamps the name to the
    // second, so two calls within the same second return the same path; because games are
    // appended, both runs would then write into one file.
    QDir folder(paths::data_dir());
    folder.mkpath(QStringLiteral("matches"));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    return folder.filePath(QStringLiteral("matches/%1_%2.pgn").arg(kind, stamp));
}

// Only the draw code "1/2" is widened to the PGN draw token; every other code, such as "1-0", is
// passed through unchanged.
QString pgn_result(const QString& code) { return code == QLatin1String("1/2") ? QStringLiteral("1/2-1/2") : code; }

}  // namespace

// Packs the loose arguments into MatchSettings by position, so their order must follow the
// struct's fields: engine 1's hash, threads and book, then engine 2's, then both Syzygy paths,
// then both display names.
void GameController::start_engine_match(const QString& engine1_path, const QString& engine2_path, int num_games,
                                        qint64 base_ms, qint64 inc_ms, qint64 move_ms, const QString& engine1_style,
                                        const QString& engine2_style, int engine1_hash, int engine1_threads,
                                        const QString& engine1_book, int engine2_hash, int engine2_threads,
                                        const QString& engine2_book, const QString& engine1_syzygy,
                                        const QString& engine2_syzygy, const QString& engine1_display_name,
                                        const QString& engine2_display_name) {
    start_engine_match(MatchSettings{engine1_path, engine2_path, num_games, base_ms, inc_ms, move_ms, engine1_style,
                                     engine2_style, engine1_hash, engine1_threads, engine1_book, engine2_hash,
                                     engine2_threads, engine2_book, engine1_syzygy, engine2_syzygy,
                                     engine1_display_name, engine2_display_name});
}

void GameController::start_engine_match(const MatchSettings& settings) {
    // A match the user starts ends a running tournament rather than joining it.
    tournament_active = false;
    _begin_match(settings);
}

// Shared by user-started matches and by each tournament pairing; the running game is stopped
// first, and all per-match counters and results are reset before game 1 starts.
void GameController::_begin_match(const MatchSettings& s) {
    stop_game();
    match_active = true;
    match_total_games = s.num_games;
    match_current_game = 0;
    match_results.clear();
    match_engine1_path = s.engine1_path;
    match_engine2_path = s.engine2_path;
    match_engine1_style = s.engine1_style;
    match_engine2_style = s.engine2_style;
    match_engine1_name.clear();
    match_engine2_name.clear();
    _match_engine1 = {s.engine1_path, s.engine1_style, s.engine1_hash, s.engine1_threads,
                      s.engine1_book, s.engine1_syzygy, s.engine1_display_name};
    _match_engine2 = {s.engine2_path, s.engine2_style, s.engine2_hash, s.engine2_threads,
                      s.engine2_book, s.engine2_syzygy, s.engine2_display_name};
    time_base_ms = s.time_base_ms;
    time_inc_ms = s.time_inc_ms;
    movetime_ms = s.movetime_ms;
    // During a tournament the path set by start_tournament is kept, so every pairing's games are
    // appended to one tournament file.
    if (!tournament_active) _match_pgn_path = new_match_file(QStringLiteral("match"));
    emit match_updated();
    _match_start_next_game();
}

void GameController::_match_start_next_game() {
    if (!match_active) return;
    // Ends the match once every game has been played; with num_games of zero the match finishes at
    // once with no games.
    if (match_current_game >= match_total_games) {
        _match_finished();
        return;
    }
    ++match_current_game;
    // Colours alternate by game number: odd games give engine 1 White, even games give it Black.
    // _tournament_record_pairing relies on this same parity rule.
    const bool engine1_white = match_current_game % 2 == 1;
    const MatchEngine& white = engine1_white ? _match_engine1 : _match_engine2;
    const MatchEngine& black = engine1_white ? _match_engine2 : _match_engine1;
    engine_vs_engine = true;
    game_active = true;
    paused = false;
    engine_thinking = false;
    white_time_ms = black_time_ms = time_base_ms;
    board = chess::Board();
    _reset_record(board);
    elo_level = DEFAULT_ELO_LEVEL;
    // Stops polling left over from the previous game so a stale bestmove is not read for the new
    // one.
    _bestmove_poll_timer.stop();

    // Both engines are rebuilt for every game because engine always plays White and engine2 always
    // plays Black, so the programs swap slots as the colours alternate.
    _drop_engine(engine);
    _drop_engine(engine2);
    // A program that does not start shows up as a start-up time-out.
    engine = _create_engine(EngineRole::White);
    engine->start(white.path);
    engine2 = _create_engine(EngineRole::Black);
    engine2->start(black.path);

    _eve_white_style = white.style;
    _eve_black_style = black.style;
    _eve_white_display = white.display_name;
    _eve_black_display = black.display_name;
    // Search settings follow the colour played, not the match slot, so they swap along with the
    // engines.
    _engine_settings = {white.style, white.hash_mb, white.threads, white.book_path, white.syzygy_path};
    _engine2_settings = {black.style, black.hash_mb, black.threads, black.book_path, black.syzygy_path};
    _gui_book_path.clear();
    _emit_board_updated();
    emit clock_updated();
    _start_startup_polls(QStringLiteral("match"));
}

// The last argument tells the label maker whether both sides run the same program; a null engine
// gives an empty name.
QString GameController::_make_label(const UCIEngine* e, const QString& style) const {
    return rules::make_label(e ? e->name : QString(), style, match_engine1_path == match_engine2_path);
}

// Asks the engine whose side is to move; its pending bestmove is cleared before sending go so an
// earlier reply cannot be taken as the answer, and the poll timer then waits for the new one.
void GameController::_eve_next_move() {
    if (!game_active || paused) return;
    UCIEngine* e = board.turn() == chess::Color::White ? engine : engine2;
    if (!e) return;
    engine_thinking = true;
    e->_pending_bestmove.clear();
    const QString position = _position_string();
    const QString limits = rules::limits_text(movetime_ms, white_time_ms, black_time_ms, time_inc_ms);
    gui_log::line(QStringLiteral("[GO] %1: position %2 | go %3").arg(e->name, position, limits));
    e->go(position, limits);
    _bestmove_poll_timer.start();
}

// Polls until the side-to-move engine has a pending bestmove, and stops itself once the game is no
// longer active. The timer is stopped before handling so that _eve_next_move can restart it for
// the next move.
void GameController::_poll_bestmove() {
    if (!game_active) {
        _bestmove_poll_timer.stop();
        return;
    }
    UCIEngine* e = board.turn() == chess::Color::White ? engine : engine2;
    if (!e || e->_pending_bestmove.isEmpty()) return;
    _bestmove_poll_timer.stop();
    const QString move = e->_pending_bestmove;
    e->_pending_bestmove.clear();
    _handle_eve_bestmove(move);
}

// Applying the move can end the game, so the next request is sent only if the game is still active
// and still engine versus engine.
void GameController::_handle_eve_bestmove(const QString& move) {
    if (!game_active) return;
    engine_thinking = false;
    _apply_bestmove(move);
    if (game_active && engine_vs_engine) _eve_next_move();
}

// The second engine's evaluation is attached to the last recorded move; lines without a centipawn
// score, or arriving before any move, only pass the info on. A missing depth is given as 0.
void GameController::_on_info2(const EngineInfo& info) {
    emit engine2_info(info);
    if (!info.score_cp || move_history.isEmpty()) return;
    move_history.last().eval = rules::eval_text(*info.score_cp, info.depth.value_or(0));
}

// Each row keeps the game number, result, both names and the ply count. Remaining games start
// through match_next_timer rather than directly.
void GameController::_match_record_result(const QString& result) {
    match_results.append(MatchResultRow{match_current_game, result, _eve_white_name, _eve_black_name,
                                        static_cast<int>(move_history.size())});
    _save_match_game_pgn(result);
    emit match_updated();
    if (match_current_game < match_total_games) match_next_timer.start();
    else _match_finished();
}

// Round holds the game number within the current match. The file is opened in append mode, so each
// game is added to the end; if opening fails, only this game is left out.
void GameController::_save_match_game_pgn(const QString& result) {
    if (_match_pgn_path.isEmpty()) return;
    chess::Game game = rules::record_game(_record_start, move_history, rules::RecordComments::CommentOrEval);
    game.headers.set("Event", "Engine Match");
    game.headers.set("Date", QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    game.headers.set("Round", std::to_string(match_current_game));
    game.headers.set("White", _eve_white_name.toStdString());
    game.headers.set("Black", _eve_black_name.toStdString());
    game.headers.set("Result", pgn_result(result).toStdString());
    QFile file(_match_pgn_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;  // the game is left out
    file.write(QByteArray::fromStdString(chess::pgn::write(game)) + "\n");
}

// Inside a tournament a finished match only records its pairing; match_active stays set until the
// whole tournament ends.
void GameController::_match_finished() {
    if (tournament_active) {
        _tournament_record_pairing();
        return;
    }
    match_active = false;
    const auto [p1, p2] = match_scores();
    emit status_message(QStringLiteral("Match complete! %1: %2 - %3: %4")
                            .arg(match_engine1_name, rules::points_one_decimal(p1), match_engine2_name,
                                 rules::points_one_decimal(p2)));
    emit match_updated();
    // The file is announced only if it exists, which requires that at least one game was written.
    if (QFile::exists(_match_pgn_path)) emit match_pgn_saved(_match_pgn_path);
}

std::pair<double, double> GameController::match_scores() const { return rules::match_points(match_results); }

void GameController::start_tournament(const TournamentSettings& s) {
    start_tournament(s.participants, s.games_per_pairing, s.time_base_ms, s.time_inc_ms, s.movetime_ms);
}

void GameController::start_tournament(const QList<TournamentParticipant>& participants, int games_per_pairing,
                                      qint64 base_ms, qint64 inc_ms, qint64 move_ms) {
    stop_game();
    tournament_active = true;
    tournament_participants = participants;
    tournament_games_per_pairing = games_per_pairing;
    // Pairings are pairs of indices into the participant list.
    tournament_pairings = rules::round_robin_pairings(participants.size());
    tournament_pairing_idx = 0;
    tournament_results.clear();
    tournament_scores.clear();
    // Every participant starts at zero, so those who never score still appear in the standings and
    // crosstable totals.
    for (int i = 0; i < participants.size(); ++i) tournament_scores[i] = 0.0;
    _tournament_base_ms = base_ms;
    _tournament_inc_ms = inc_ms;
    _tournament_movetime_ms = move_ms;
    _match_pgn_path = new_match_file(QStringLiteral("tournament"));
    // The total is pairings times games per pairing; for example, 6 pairings of 2 games each gives
    // 12 games.
    emit status_message(QStringLiteral("Tournament: %1 participants, %2 pairings, %3 total games")
                            .arg(participants.size())
                            .arg(tournament_pairings.size())
                            .arg(tournament_pairings.size() * games_per_pairing));
    emit match_updated();
    _tournament_start_pairing();
}

void GameController::_tournament_start_pairing() {
    if (!tournament_active) return;
    if (tournament_pairing_idx >= tournament_pairings.size()) {
        _tournament_finished();
        return;
    }
    // Participant i becomes engine 1 and j engine 2, so i has White in the odd-numbered games.
    const auto [i, j] = tournament_pairings[tournament_pairing_idx];
    const TournamentParticipant& a = tournament_participants[i];
    const TournamentParticipant& b = tournament_participants[j];
    emit status_message(QStringLiteral("Pairing %1/%2: %3 vs %4")
                            .arg(tournament_pairing_idx + 1)
                            .arg(tournament_pairings.size())
                            .arg(a.name, b.name));
    // Participant names double as display names.
    _begin_match(MatchSettings{a.path, b.path, tournament_games_per_pairing, _tournament_base_ms,
                               _tournament_inc_ms, _tournament_movetime_ms, a.style, b.style, a.hash_mb,
                               a.threads, a.book_path, b.hash_mb, b.threads, b.book_path, a.syzygy_path,
                               b.syzygy_path, a.name, b.name});
}

// Rebuilds who had White from each row's game number using the same parity rule as
// _match_start_next_game. For example, with pairing (0, 2), game 2 gives White to 2 and Black to
// 0, and result_points' White and Black shares go to 2 and 0.
void GameController::_tournament_record_pairing() {
    const auto [i, j] = tournament_pairings[tournament_pairing_idx];
    QList<TournamentGame> games;
    for (const MatchResultRow& row : match_results) {
        const int white = row.game % 2 == 1 ? i : j;
        const int other = white == i ? j : i;
        games.append(TournamentGame{row.result, white, row.plies});
        const auto [w, b] = rules::result_points(row.result);
        tournament_scores[white] += w;
        tournament_scores[other] += b;
    }
    // Results are keyed by the index pair; a later pairing with the same pair would replace the
    // earlier entry.
    tournament_results[{i, j}] = games;
    ++tournament_pairing_idx;
    emit match_updated();
    // The next pairing starts through _pairing_timer; after the last one the tournament ends.
    if (tournament_pairing_idx < tournament_pairings.size()) _pairing_timer.start();
    else _tournament_finished();
}

// Sorts participant indices by score, highest first. The sort is stable, so ties keep list order;
// for example, scores {1.5, 2.0, 1.5} give the order 1, 0, 2.
void GameController::_tournament_finished() {
    tournament_active = false;
    match_active = false;
    std::vector<int> order(static_cast<size_t>(tournament_participants.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return tournament_scores.value(a) > tournament_scores.value(b); });
    QStringList standings;
    for (int k : order)
        standings << QStringLiteral("%1: %2").arg(tournament_participants[k].name,
                                                  rules::points_shortest(tournament_scores.value(k)));
    emit status_message(QStringLiteral("Tournament complete! ") + standings.join(QStringLiteral(" | ")));
    emit match_updated();
    if (QFile::exists(_match_pgn_path)) emit match_pgn_saved(_match_pgn_path);
}

// Builds an n by n grid in which every cell starts empty. Only played pairings fill cells, and
// they fill both directions, so the diagonal stays empty. Each pair's points are recounted from
// its games according to which index had White. Totals come from tournament_scores.
Crosstable GameController::tournament_crosstable() const {
    Crosstable table;
    table.participants = tournament_participants;
    const int n = tournament_participants.size();
    for (int i = 0; i < n; ++i) {
        table.scores.append(QList<std::optional<double>>());
        for (int j = 0; j < n; ++j) table.scores[i].append(std::nullopt);
        table.totals.append(tournament_scores.value(i));
    }
    for (const auto& [pair, games] : tournament_results) {
        const auto [i, j] = pair;
        double pi = 0, pj = 0;
        for (const TournamentGame& g : games) {
            const auto [w, b] = rules::result_points(g.result);
            if (g.white == i) pi += w, pj += b;
            else pj += w, pi += b;
        }
        table.scores[i][j] = pi;
        table.scores[j][i] = pj;
    }
    return table;
}

// Both flags are cleared before stopping the game, and engine-versus-engine mode is switched off
// afterwards.
void GameController::stop_match() {
    match_active = false;
    tournament_active = false;
    stop_game();
    engine_vs_engine = false;
    emit match_updated();
}

// Unlike stop_match, this leaves the current game running and only drops the match and tournament
// state. It does nothing, and emits no update, when neither is active.
void GameController::_end_tournament_for_other_play() {
    if (!match_active && !tournament_active) return;
    match_active = false;
    tournament_active = false;
    emit match_updated();
}
