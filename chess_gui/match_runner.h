#pragma once
// Engine-against-engine matches and round-robin tournaments, played on the
// game controller's board with its two engine clients: `engine` is always
// White's engine of the current game and `engine2` Black's. The runner keeps
// the match's and the tournament's own state (settings, results, scores,
// labels, the match file) and the move loop, which takes each best move by
// polling the side to move's client every 50 ms. Finished games are appended
// to one PGN file per match or tournament in the user's "matches" folder.
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <map>
#include <optional>
#include <utility>

#include "chess_gui/controller_rules.h"
#include "chess_gui/game_records.h"

class GameController;
class UCIEngine;

// (result code, White's participant index, plies) of one tournament game.
struct TournamentGame {
    QString result;
    int white = 0;
    int plies = 0;
};

// One match game as the controller starts it: each side's program and
// start-up settings, and the time control.
struct EngineGameSetup {
    QString white_path, black_path;
    rules::EngineOptionSettings white, black;
    qint64 time_base_ms = 0, time_inc_ms = 0, movetime_ms = 0;
};

struct Crosstable {
    QList<TournamentParticipant> participants;
    // [i][j]: i's points against j; none on the diagonal and for pairings not yet played.
    QList<QList<std::optional<double>>> scores;
    QList<double> totals;
};

class MatchRunner : public QObject {
    Q_OBJECT
public:
    explicit MatchRunner(GameController& game);

    // A match the user starts: a running tournament ends rather than taking it
    // as its pairing, and the results of an earlier tournament are dropped.
    void start_engine_match(const MatchSettings& settings);
    void start_tournament(const TournamentSettings& settings);
    // Clears the match and tournament flags (the controller stops the game).
    void end();
    // Another kind of play begins: a running match or tournament ends (announced).
    void end_for_other_play();
    // Drops the finished match's results.
    void clear_match_results() { match_results_.clear(); }
    // The game stopped: the pauses before the next game or pairing and the best-move poll end with it.
    void stop_timers();

    // Steps of a match game that the controller takes.
    void _announce_game();  // the start-up is over: labels, names and status of the game
    void _eve_next_move();  // ask the side to move's engine for its move
    void _match_record_result(const QString& result);  // the game ended with this result code

    // --- State ---------------------------------------------------------------------------
    bool match_active() const { return match_active_; }
    int match_total_games() const { return match_total_games_; }
    int match_current_game() const { return match_current_game_; }
    const QList<MatchResultRow>& match_results() const { return match_results_; }
    const QString& match_engine1_style() const { return engine1_.style; }
    const QString& match_engine2_style() const { return engine2_.style; }
    const QString& match_engine1_name() const { return match_engine1_name_; }
    const QString& match_engine2_name() const { return match_engine2_name_; }
    // (engine 1's points, engine 2's points) of the current match or pairing.
    std::pair<double, double> match_scores() const;

    bool tournament_active() const { return tournament_active_; }
    const QList<TournamentParticipant>& tournament_participants() const { return tournament_participants_; }
    const QList<std::pair<int, int>>& tournament_pairings() const { return tournament_pairings_; }
    int tournament_pairing_idx() const { return tournament_pairing_idx_; }
    int tournament_games_per_pairing() const { return tournament_games_per_pairing_; }
    const std::map<std::pair<int, int>, QList<TournamentGame>>& tournament_results() const {
        return tournament_results_;
    }
    Crosstable tournament_crosstable() const;

    // Test hook: the pause before the next game or the next pairing is running.
    bool test_pause_pending() const { return match_next_timer_.isActive() || pairing_timer_.isActive(); }

signals:
    void status_message(const QString& text);
    void match_updated();
    void match_pgn_saved(const QString& path);
    void engine_names_updated(const QString& white, const QString& black);

private:
    // Everything given for one engine of a match; it goes with the engine when colours change.
    struct MatchEngine {
        QString path;
        QString style = QStringLiteral("PeSTO");
        int hash_mb = 64;
        int threads = 1;
        QString book_path;
        QString syzygy_path;
        QString display_name;
    };

    void _begin_match(const MatchSettings& settings);
    void _match_start_next_game();
    QString _make_label(const UCIEngine* engine, const QString& style) const;
    void _poll_bestmove();
    void _handle_eve_bestmove(const QString& move);
    void _save_match_game_pgn(const QString& result);
    void _match_finished();
    void _tournament_start_pairing();
    void _tournament_record_pairing();
    void _tournament_finished();

    GameController& game_;

    bool match_active_ = false;
    int match_total_games_ = 0;
    int match_current_game_ = 0;
    QList<MatchResultRow> match_results_;
    MatchEngine engine1_, engine2_;
    QString match_engine1_name_, match_engine2_name_;
    qint64 time_base_ms_ = 60000, time_inc_ms_ = 0, movetime_ms_ = 0;
    QString match_pgn_path_;
    QTimer match_next_timer_;  // the 1500 ms pause before the next game

    // The current game's White and Black: style, display name given, label.
    QString eve_white_style_, eve_black_style_;
    QString eve_white_display_, eve_black_display_;
    QString eve_white_name_, eve_black_name_;
    QTimer bestmove_poll_timer_;

    bool tournament_active_ = false;
    QList<TournamentParticipant> tournament_participants_;
    QList<std::pair<int, int>> tournament_pairings_;
    int tournament_pairing_idx_ = 0;
    int tournament_games_per_pairing_ = 2;
    std::map<std::pair<int, int>, QList<TournamentGame>> tournament_results_;
    QMap<int, double> tournament_scores_;
    qint64 tournament_base_ms_ = 60000, tournament_inc_ms_ = 0, tournament_movetime_ms_ = 0;
    QTimer pairing_timer_;  // the 2000 ms pause before the next pairing
};
