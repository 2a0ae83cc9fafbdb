/*
 * Runs engine matches and round-robin tournaments on the game controller's board, moving between
 * steps through three Qt timers. A match starts a game with _match_start_next_game; the controller
 * then calls _announce_game and _eve_next_move, the 50 ms poll hands each best move back, and
 * _match_record_result stores the result and either pauses for the next game or finishes. A
 * tournament plays each pairing as a match through _begin_match and folds its rows into the
 * per-participant scores when the match finishes, then waits 2000 ms before the next pairing.
 * Every finished game is appended to one PGN file per match or tournament.
 */
#include "chess_gui/match_runner.h"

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
    // mkpath leaves an existing "matches" folder as it is, so repeated calls are harmless; the
    // stamp has a resolution of one second, giving for example
    // "matches/match_<yyyyMMdd_HHmmss>.pgn".
    QDir folder(paths::data_dir());
    folder.mkpath(QStringLiteral("matches"));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    return folder.filePath(QStringLiteral("matches/%1_%2.pgn").arg(kind, stamp));
}

}  // namespace

MatchRunner::MatchRunner(GameController& game) : game_(game) {
    // Only the two pause timers are single-shot, because each pause starts one step. The poll
    // timer repeats until a move arrives or the game ends.
    match_next_timer_.setSingleShot(true);
    match_next_timer_.setInterval(1500);
    connect(&match_next_timer_, &QTimer::timeout, this, &MatchRunner::_match_start_next_game);
    bestmove_poll_timer_.setInterval(50);
    connect(&bestmove_poll_timer_, &QTimer::timeout, this, &MatchRunner::_poll_bestmove);
    pairing_timer_.setSingleShot(true);
    pairing_timer_.setInterval(2000);
    connect(&pairing_timer_, &QTimer::timeout, this, &MatchRunner::_tournament_start_pairing);
}

// --- Matches ---------------------------------------------------------------------------

void MatchRunner::start_engine_match(const MatchSettings& settings) {
    // The flag must be cleared before _begin_match, or the match would keep the tournament's file
    // and, once finished, be recorded as a pairing.
    tournament_active_ = false;
    tournament_results_.clear();
    _begin_match(settings);
}

void MatchRunner::_begin_match(const MatchSettings& s) {
    // The running game is stopped before the state is reset, so a result it might still report is
    // not counted against the new match.
    game_.stop_game();
    match_active_ = true;
    match_total_games_ = s.num_games;
    match_current_game_ = 0;
    match_results_.clear();
    // The names are filled in again by _announce_game on game 1.
    match_engine1_name_.clear();
    match_engine2_name_.clear();
    engine1_ = {s.engine1_path, s.engine1_style, s.engine1_hash, s.engine1_threads,
                s.engine1_book, s.engine1_syzygy, s.engine1_display_name};
    engine2_ = {s.engine2_path, s.engine2_style, s.engine2_hash, s.engine2_threads,
                s.engine2_book, s.engine2_syzygy, s.engine2_display_name};
    time_base_ms_ = s.time_base_ms;
    time_inc_ms_ = s.time_inc_ms;
    movetime_ms_ = s.movetime_ms;
    // Inside a tournament the path is left as it is, so every pairing appends to the tournament's
    // single file.
    if (!tournament_active_) match_pgn_path_ = new_match_file(QStringLiteral("match"));
    emit match_updated();
    // Game 1 starts at once; only later games wait for match_next_timer_.
    _match_start_next_game();
}

void MatchRunner::_match_start_next_game() {
    // This guard matters because a pause timer can still fire after end() has cleared the flag.
    if (!match_active_) return;
    if (match_current_game_ >= match_total_games_) {
        _match_finished();
        return;
    }
    ++match_current_game_;
    // Colours alternate by game number: in odd games engine 1 is White, and in even games engine 2
    // is.
    const bool engine1_white = match_current_game_ % 2 == 1;
    const MatchEngine& white = engine1_white ? engine1_ : engine2_;
    const MatchEngine& black = engine1_white ? engine2_ : engine1_;
    eve_white_style_ = white.style;
    eve_black_style_ = black.style;
    eve_white_display_ = white.display_name;
    eve_black_display_ = black.display_name;
    // The poll from the previous game is stopped before a new game begins, so it cannot read a
    // best move across games.
    bestmove_poll_timer_.stop();
    // A program that does not start shows up as a start-up time-out. A chosen
    // book is each engine's own to play; none leaves it its default book.
    constexpr bool engine_plays_book = true;
    game_._start_engine_game(EngineGameSetup{
        white.path, black.path,
        {white.style, white.hash_mb, white.threads, white.book_path, white.syzygy_path, engine_plays_book},
        {black.style, black.hash_mb, black.threads, black.book_path, black.syzygy_path, engine_plays_book},
        time_base_ms_, time_inc_ms_, movetime_ms_});
}

QString MatchRunner::_make_label(const UCIEngine* e, const QString& style) const {
    // The last argument tells rules::make_label whether both sides run the same program.
    return rules::make_label(e ? e->name : QString(), style, engine1_.path == engine2_.path);
}

void MatchRunner::_announce_game() {
    // A display name, when one is given, takes precedence over the label built from the client's
    // name and style.
    const QString white =
        !eve_white_display_.isEmpty() ? eve_white_display_ : _make_label(game_.engine(), eve_white_style_);
    const QString black =
        !eve_black_display_.isEmpty() ? eve_black_display_ : _make_label(game_.engine2(), eve_black_style_);
    eve_white_name_ = white;
    eve_black_name_ = black;
    // Game 1 is the only game in which engine 1 is White, so this is where the per-engine names
    // are fixed for the whole match.
    if (match_current_game_ == 1) {
        match_engine1_name_ = white;
        match_engine2_name_ = black;
    }
    emit engine_names_updated(white, black);
    emit status_message(QStringLiteral("Game %1/%2 \u2014 W: %3  B: %4")
                            .arg(match_current_game_)
                            .arg(match_total_games_)
                            .arg(white, black));
    emit match_updated();
}

// --- The move loop ---------------------------------------------------------------------

void MatchRunner::_eve_next_move() {
    // A paused game asks for no move; nothing in this file asks again after the pause.
    if (!game_.game_active() || game_.paused()) return;
    UCIEngine* e = game_.board().turn() == chess::Color::White ? game_.engine() : game_.engine2();
    if (!e) return;
    game_._set_engine_thinking(true);
    // Any leftover best move is cleared before the search starts, so the poll accepts only the
    // answer to this go.
    e->_pending_bestmove.clear();
    const QString position = game_._position_string();
    const QString limits =
        rules::limits_text(movetime_ms_, game_.white_time_ms(), game_.black_time_ms(), time_inc_ms_);
    gui_log::line(QStringLiteral("[GO] %1: position %2 | go %3").arg(e->name, position, limits));
    e->go(position, limits);
    // The next step happens in _poll_bestmove, which reads the client every 50 ms.
    bestmove_poll_timer_.start();
}

void MatchRunner::_poll_bestmove() {
    if (!game_.game_active()) {
        bestmove_poll_timer_.stop();
        return;
    }
    // The client is looked up again on every tick by side to move; it matches the one asked
    // because the board does not change until the move is applied.
    UCIEngine* e = game_.board().turn() == chess::Color::White ? game_.engine() : game_.engine2();
    if (!e || e->_pending_bestmove.isEmpty()) return;
    bestmove_poll_timer_.stop();
    const QString move = e->_pending_bestmove;
    // The move is cleared before it is handled, since handling it immediately starts the other
    // side's search.
    e->_pending_bestmove.clear();
    _handle_eve_bestmove(move);
}

void MatchRunner::_handle_eve_bestmove(const QString& move) {
    if (!game_.game_active()) return;
    game_._set_engine_thinking(false);
    game_._apply_bestmove(move);
    // Applying the move can end the game, and the chain of moves continues only while the game is
    // still running.
    if (game_.game_active() && game_.engine_vs_engine()) _eve_next_move();
}

// --- Results ---------------------------------------------------------------------------

void MatchRunner::_match_record_result(const QString& result) {
    // The row's plies come from the length of the controller's move history at the moment the
    // result arrives.
    match_results_.append(MatchResultRow{match_current_game_, result, eve_white_name_, eve_black_name_,
                                         static_cast<int>(game_.move_history().size())});
    _save_match_game_pgn(result);
    emit match_updated();
    // When more games remain, the 1500 ms pause runs and then _match_start_next_game is called;
    // otherwise the match finishes at once.
    if (match_current_game_ < match_total_games_) match_next_timer_.start();
    else _match_finished();
}

void MatchRunner::_save_match_game_pgn(const QString& result) {
    // An empty path means no file is in use, and the game is then not written anywhere.
    if (match_pgn_path_.isEmpty()) return;
    chess::Game game = game_._record_as_game(rules::RecordComments::CommentOrEval);
    game.headers.set("Event", "Engine Match");
    game.headers.set("Date", QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")).toStdString());
    // Round is the game number within the current match, so in a tournament each pairing counts
    // its rounds again from 1.
    game.headers.set("Round", std::to_string(match_current_game_));
    game.headers.set("White", eve_white_name_.toStdString());
    game.headers.set("Black", eve_black_name_.toStdString());
    game.headers.set("Result", rules::pgn_result(result).toStdString());
    QFile file(match_pgn_path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;  // the game is left out
    // Games are appended in the order they end, each followed by an empty line.
    file.write(QByteArray::fromStdString(chess::pgn::write(game)) + "\n");
}

void MatchRunner::_match_finished() {
    // In a tournament the match is only a pairing, so match_active_ stays set and control passes
    // to the pairing step.
    if (tournament_active_) {
        _tournament_record_pairing();
        return;
    }
    match_active_ = false;
    const auto [p1, p2] = match_scores();
    emit status_message(QStringLiteral("Match complete! %1: %2 - %3: %4")
                            .arg(match_engine1_name_, rules::points_one_decimal(p1), match_engine2_name_,
                                 rules::points_one_decimal(p2)));
    emit match_updated();
    // The saved-file signal is sent only when at least one game was actually written.
    if (QFile::exists(match_pgn_path_)) emit match_pgn_saved(match_pgn_path_);
}

std::pair<double, double> MatchRunner::match_scores() const { return rules::match_points(match_results_); }

// --- Tournaments -----------------------------------------------------------------------

void MatchRunner::start_tournament(const TournamentSettings& s) {
    game_.stop_game();
    tournament_active_ = true;
    tournament_participants_ = s.participants;
    tournament_games_per_pairing_ = s.games_per_pairing;
    tournament_pairings_ = rules::round_robin_pairings(s.participants.size());
    tournament_pairing_idx_ = 0;
    tournament_results_.clear();
    tournament_scores_.clear();
    // Every participant is given a score of 0 up front, so the totals include players who never
    // score.
    for (int i = 0; i < s.participants.size(); ++i) tournament_scores_[i] = 0.0;
    tournament_base_ms_ = s.time_base_ms;
    tournament_inc_ms_ = s.time_inc_ms;
    tournament_movetime_ms_ = s.movetime_ms;
    match_pgn_path_ = new_match_file(QStringLiteral("tournament"));
    emit status_message(QStringLiteral("Tournament: %1 participants, %2 pairings, %3 total games")
                            .arg(s.participants.size())
                            .arg(tournament_pairings_.size())
                            .arg(tournament_pairings_.size() * s.games_per_pairing));
    emit match_updated();
    _tournament_start_pairing();
}

void MatchRunner::_tournament_start_pairing() {
    if (!tournament_active_) return;
    // Also reached when a tournament has fewer than two participants and therefore no pairings.
    if (tournament_pairing_idx_ >= tournament_pairings_.size()) {
        _tournament_finished();
        return;
    }
    const auto [i, j] = tournament_pairings_[tournament_pairing_idx_];
    const TournamentParticipant& a = tournament_participants_[i];
    const TournamentParticipant& b = tournament_participants_[j];
    emit status_message(QStringLiteral("Pairing %1/%2: %3 vs %4")
                            .arg(tournament_pairing_idx_ + 1)
                            .arg(tournament_pairings_.size())
                            .arg(a.name, b.name));
    // Participant a plays as engine 1, so a has White in the odd games of the pairing.
    _begin_match(MatchSettings{a.path, b.path, tournament_games_per_pairing_, tournament_base_ms_,
                               tournament_inc_ms_, tournament_movetime_ms_, a.style, b.style, a.hash_mb,
                               a.threads, a.book_path, b.hash_mb, b.threads, b.book_path, a.syzygy_path,
                               b.syzygy_path, a.name, b.name});
}

void MatchRunner::_tournament_record_pairing() {
    const auto [i, j] = tournament_pairings_[tournament_pairing_idx_];
    QList<TournamentGame> games;
    for (const MatchResultRow& row : match_results_) {
        // This mirrors the colour rule of _match_start_next_game: game 1 has i as White and game 2
        // has j. For a result of "1-0" in game 2, j therefore gets White's point.
        const int white = row.game % 2 == 1 ? i : j;
        const int other = white == i ? j : i;
        games.append(TournamentGame{row.result, white, row.plies});
        const auto [w, b] = rules::result_points(row.result);
        tournament_scores_[white] += w;
        tournament_scores_[other] += b;
    }
    // Results are stored under the pairing's own (i, j) order, the same order that
    // tournament_crosstable reads them in.
    tournament_results_[{i, j}] = games;
    ++tournament_pairing_idx_;
    emit match_updated();
    if (tournament_pairing_idx_ < tournament_pairings_.size()) pairing_timer_.start();
    else _tournament_finished();
}

void MatchRunner::_tournament_finished() {
    tournament_active_ = false;
    match_active_ = false;
    std::vector<int> order(static_cast<size_t>(tournament_participants_.size()));
    std::iota(order.begin(), order.end(), 0);
    // Sorted by total points in descending order; stable_sort keeps tied participants in their
    // entry order.
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return tournament_scores_.value(a) > tournament_scores_.value(b); });
    QStringList standings;
    for (int k : order)
        standings << QStringLiteral("%1: %2").arg(tournament_participants_[k].name,
                                                  rules::points_shortest(tournament_scores_.value(k)));
    emit status_message(QStringLiteral("Tournament complete! ") + standings.join(QStringLiteral(" | ")));
    emit match_updated();
    if (QFile::exists(match_pgn_path_)) emit match_pgn_saved(match_pgn_path_);
}

// Builds an n-by-n table of each participant's points against each other participant, together
// with each one's total.
Crosstable MatchRunner::tournament_crosstable() const {
    Crosstable table;
    table.participants = tournament_participants_;
    const int n = tournament_participants_.size();
    for (int i = 0; i < n; ++i) {
        table.scores.append(QList<std::optional<double>>());
        for (int j = 0; j < n; ++j) table.scores[i].append(std::nullopt);
        // value() returns 0 for an index that is missing from the map.
        table.totals.append(tournament_scores_.value(i));
    }
    for (const auto& [pair, games] : tournament_results_) {
        const auto [i, j] = pair;
        double pi = 0, pj = 0;
        for (const TournamentGame& g : games) {
            const auto [w, b] = rules::result_points(g.result);
            // Each game's points are assigned by who was White: for example, i winning game 1 as
            // White and j losing game 2 as White gives pi = 2 and pj = 0.
            if (g.white == i) pi += w, pj += b;
            else pj += w, pi += b;
        }
        // Both cells of a played pairing are filled; the diagonal and any unplayed pairings stay
        // empty.
        table.scores[i][j] = pi;
        table.scores[j][i] = pj;
    }
    return table;
}

// --- Ending ----------------------------------------------------------------------------

void MatchRunner::end() {
    // Only the flags are cleared here; the pending timers stay running, and stop_timers is the
    // call that stops them.
    match_active_ = false;
    tournament_active_ = false;
}

void MatchRunner::end_for_other_play() {
    // With nothing running, this returns without sending a signal.
    if (!match_active_ && !tournament_active_) return;
    end();
    emit match_updated();
}

void MatchRunner::stop_timers() {
    match_next_timer_.stop();
    pairing_timer_.stop();
    bestmove_poll_timer_.stop();
}
