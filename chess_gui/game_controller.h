#pragma once
// The GUI's one play controller, the object the main window talks to: games
// against an engine, engine matches and round-robin tournaments, the loaded
// PGN game tree and analysis mode. It keeps the board, the flat game record,
// the clocks and the game's engine clients itself and hands the other concerns
// to its parts: MatchRunner (matches and tournaments), PgnNavigator (the open
// file's index and the loaded tree) and AnalysisMode (the analysis engine).
// Its state is read through the accessors below and changed only by its
// commands, each of which announces what it changed through the signals.
//
// Implemented in several files, one per concern:
//   game_controller.cpp           engine clients, start-up polls, the board announcement
//   game_controller_play.cpp      play against the engine: moves, clocks, end of game,
//                                 pause, takeback, resignation and continuing
//   game_controller_pgn.cpp       the flat record, PGN files, the game tree, positions
//   game_controller_analysis.cpp  analysis mode: its moves and lines
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <random>
#include <utility>

#include "chess_gui/analysis_mode.h"
#include "chess_gui/controller_rules.h"
#include "chess_gui/game_records.h"
#include "chess_gui/match_runner.h"
#include "chess_gui/pgn_navigator.h"
#include "chesslib/board.h"
#include "chesslib/game.h"

class UCIEngine;

class GameController : public QObject {
    Q_OBJECT
public:
    explicit GameController(QObject* parent = nullptr);
    ~GameController() override;

    // The engine program for new games and analysis mode.
    void set_engine_path(const QString& path);

    // --- Play against the engine ---------------------------------------------------------
    // A game against the engine at engine_path(); `fen` is an optional start position.
    void new_game(const NewGameSettings& settings = {}, const std::optional<QString>& fen = std::nullopt);
    // Stops everything that runs (analysis mode included); match flags are left alone.
    void stop_game();
    void toggle_pause();
    // The user's move (the board's move_made): in analysis mode an analysis move.
    void human_move(const chess::Move& move);
    bool takeback();
    // The user gives the running game up: it ends, "{winner} wins by resignation!"
    // is announced and the game cannot be continued.
    void resign(chess::Color winner);
    // Why the last game cannot be continued with added time, or none when it can:
    // only a game against a live engine that ran out of time can.
    std::optional<QString> continue_refusal() const;
    // Plays on a finished game from its last position, each clock given `extra_ms`
    // more (an overdrawn clock counts as empty); false, changing nothing, when refused.
    bool continue_game(qint64 extra_ms);
    // The glide time of an engine move's animation.
    int _anim_duration_ms() const;
    // The position text of every engine request: "startpos" or "fen ...", then the moves.
    QString _position_string() const;

    // --- Matches and tournaments (played by MatchRunner) -----------------------------------
    // A match the user starts; it ends a running tournament and drops its results.
    void start_engine_match(const MatchSettings& settings);
    void start_tournament(const TournamentSettings& settings);
    // Stops a running match or the whole tournament.
    void stop_match();
    // Before other play: a running match or tournament stops and the match results are dropped.
    void end_match_state();
    std::pair<double, double> match_scores() const { return match_.match_scores(); }
    Crosstable tournament_crosstable() const { return match_.tournament_crosstable(); }

    // --- PGN files and the game tree -----------------------------------------------------
    // What `path` holds that a save onto it would change.
    PgnSaveTarget pgn_save_target(const QString& path) const;
    // Writes the loaded tree, or a game built from the played record, into `path` as `mode`
    // says, through a file beside it that then takes its place, so a failed save leaves the
    // old file whole. A replace or an add that would not read back with the file's other
    // games in place writes nothing. After a save the game is game N of that file, its index
    // renewed. Errors reach the caller in `error`.
    bool save_pgn(const QString& path, QString* error = nullptr, PgnSaveMode mode = PgnSaveMode::WholeFile);
    // The text Save PGN writes for the game into a file of its own, byte for byte (Copy game
    // puts it on the clipboard), and the tags it writes.
    std::string pgn_text() const;
    chess::Headers save_headers() const;
    // The question to put before save_pgn when the loaded tree was read with an error after
    // which the reading skipped text (see pgn_texts::skipped_text_question); the read errors stay
    // with the tree through the user's edits. None for a game the reading lost nothing of, and
    // for the played record, which no reading made.
    std::optional<QString> save_pgn_question() const;
    QList<PgnIndexEntry> scan_pgn_games(const QString& path, QString* error = nullptr) const;
    int pgn_game_count() const { return pgn_.count(); }
    int pgn_game_index() const { return pgn_.index(); }
    bool load_pgn(const QString& path, int index = 0);
    // Games from a text (pasted or dropped) as from a file without a name: _pgn_path() stays
    // empty until a save puts the game into a file, so Save asks for one as for a new game.
    bool load_pgn_text(const QString& text, int index = 0);
    bool load_pgn_game(int index);
    bool next_pgn_game();
    bool prev_pgn_game();
    // A loaded tree exists and no game runs.
    bool has_game_tree() const;
    bool goto_node(chess::GameNode* node);
    chess::GameNode* mainline_node_at_ply(int ply) const { return pgn_.mainline_node_at_ply(ply); }
    bool step_node(int delta);
    std::optional<int> mainline_ply_of_node(const chess::GameNode* node) const {
        return pgn_.mainline_ply_of_node(node);
    }
    bool add_analysis_variation(const chess::Move& move);
    int load_opening_line(const QStringList& uci_moves, const QString& label = QString());
    // A new game from the shown position; the record keeps the moves that led to it.
    void play_from_here(const NewGameSettings& settings);
    // Why the shown position cannot be played on (a loaded game whose start is no
    // legal chess position: "FEN: too many kings"), or none when it can.
    std::optional<QString> play_refusal() const;
    // The first error met reading the loaded game ("3... Qxh7: illegal move"), or empty.
    const QString& pgn_game_error() const { return pgn_game_error_; }
    void set_annotation(int ply, const std::optional<QString>& comment = std::nullopt,
                        const std::optional<NagSet>& nags = std::nullopt);
    void navigate_to_ply(int ply);
    // The record entry the board shows: the number of recorded moves played to reach it.
    int record_ply() const;
    bool set_analysis_position(const QString& fen);
    // The position set-up: the board becomes `fen` (also one against the rules) and the
    // record starts afresh from it. A running game against the engine goes on there (an
    // answer owed for the old board is dropped, the engine asked when it is to move); a
    // match or tournament is stopped first. False, changing nothing, for an unreadable FEN.
    bool set_up_position(const QString& fen);

    // --- Analysis mode (run by AnalysisMode) ---------------------------------------------
    void start_analysis(const QString& style = QStringLiteral("PeSTO"));
    void stop_analysis();
    void set_analysis_multipv(int n);
    // Plays the first moves of an analysis line: into the tree as a variation from
    // the current node, or onto the flat record from `anchor` (the position the
    // line belongs to), the later record entries dropped; up to the first move
    // that cannot be played.
    void play_analysis_line(const chess::Board& anchor, const QStringList& uci_moves);

    // --- State ---------------------------------------------------------------------------
    const chess::Board& board() const { return board_; }
    const QList<MoveRecord>& move_history() const { return move_history_; }
    // The game's engine client (White's in a match game) and Black's in a match game.
    UCIEngine* engine() const { return engine_; }
    UCIEngine* engine2() const { return engine2_; }
    const QString& engine_path() const { return engine_path_; }
    const QString& _pgn_path() const { return pgn_.path(); }
    const QList<PgnIndexEntry>& _pgn_games() const { return pgn_.games(); }
    const QString& _pgn_game_header() const { return pgn_game_header_; }
    const std::shared_ptr<chess::Game>& pgn_game() const { return pgn_.tree(); }
    chess::GameNode* current_node() const { return pgn_.current(); }
    chess::Color player_color() const { return player_color_; }
    qint64 white_time_ms() const { return white_time_ms_; }
    qint64 black_time_ms() const { return black_time_ms_; }
    bool clock_running() const { return clock_timer_.isActive(); }
    // A clock is shown running while a game is active and its side is to move.
    // Every change of either is announced by clock_updated.
    bool clock_active(chess::Color side) const { return game_active_ && board_.turn() == side; }
    bool game_active() const { return game_active_; }
    // Only an active game is ever paused.
    bool paused() const { return paused_; }
    bool engine_thinking() const { return engine_thinking_; }
    // The user resigned the last game: it is over and cannot be continued.
    bool game_resigned() const { return game_resigned_; }
    // How the played record ended: "1-0", "0-1", "1/2-1/2", or "*" while it is open.
    const QString& game_result() const { return game_result_; }
    const QString& _gui_book_path() const { return gui_book_path_; }
    // The engines' start-up polls run.
    bool starting_engines() const { return startup_timer_.isActive(); }

    bool analysing() const { return analysis_.analysing(); }
    UCIEngine* _analysis_engine() const { return analysis_.engine(); }
    int analysis_multipv() const { return analysis_.multipv(); }
    const std::optional<chess::Board>& analysis_board() const { return analysis_.analysis_board(); }

    bool engine_vs_engine() const { return engine_vs_engine_; }
    bool match_active() const { return match_.match_active(); }
    int match_total_games() const { return match_.match_total_games(); }
    int match_current_game() const { return match_.match_current_game(); }
    const QList<MatchResultRow>& match_results() const { return match_.match_results(); }
    const QString& match_engine1_style() const { return match_.match_engine1_style(); }
    const QString& match_engine2_style() const { return match_.match_engine2_style(); }
    const QString& match_engine1_name() const { return match_.match_engine1_name(); }
    const QString& match_engine2_name() const { return match_.match_engine2_name(); }
    bool tournament_active() const { return match_.tournament_active(); }
    const QList<std::pair<int, int>>& tournament_pairings() const { return match_.tournament_pairings(); }
    int tournament_pairing_idx() const { return match_.tournament_pairing_idx(); }
    int tournament_games_per_pairing() const { return match_.tournament_games_per_pairing(); }
    const std::map<std::pair<int, int>, QList<TournamentGame>>& tournament_results() const {
        return match_.tournament_results();
    }

    // --- Test hooks: a timer's step taken by hand, for tests that cannot wait for it -----
    // One clock tick after `elapsed_ms` (the 100 ms timer measures the real time).
    void test_tick_clock(qint64 elapsed_ms);
    // Stops the clock timer, so that no tick changes the clocks.
    void test_stop_clock();
    // One start-up poll of the game's engines, and one of the analysis engine, as the
    // 100 ms poll timers take them.
    void test_poll_startup() { _poll_startup(); }
    // The start-up poll timer's step: a test that takes the polls by hand makes it
    // long, so that waiting for its engines lets the timer take none of them.
    void test_set_startup_poll_ms(int ms) { startup_timer_.setInterval(ms); }
    void test_poll_analysis_startup() { analysis_.test_poll_startup(); }
    void test_set_analysis_startup_poll_limit(int polls) { analysis_.test_set_startup_poll_limit(polls); }
    // An engine move has arrived and is held back for its natural thinking time.
    bool test_engine_move_held() const { return hold_timer_.isActive(); }
    // The pause before a match's next game or a tournament's next pairing runs.
    bool test_match_pause_pending() const { return match_.test_pause_pending(); }

signals:
    void board_updated();
    void game_over(const QString& text);
    void engine_info(const EngineInfo& info);
    void engine2_info(const EngineInfo& info);
    // The clocks' times, or which of them is shown running (clock_active), changed.
    void clock_updated();
    void status_message(const QString& text);
    void match_updated();
    void match_pgn_saved(const QString& path);
    void engine_names_updated(const QString& white, const QString& black);
    void opening_updated(const QString& eco, const QString& name);
    void animate_move(const chess::Move& move, const chess::Piece& piece, int duration_ms);
    // An engine of the game, match or analysis could not start, timed out in its
    // start-up or ended unasked: what it ran has stopped; `text` says what happened.
    void engine_failed(const QString& text);
    // The game left the position the engine's output so far was about (a takeback,
    // a set-up position): its lines and figures no longer apply.
    void engine_output_outdated();

private:
    // The match runner plays its games through the primitives marked below.
    friend class MatchRunner;

    // Announces the board: board_updated, then its opening by the ECO table, then
    // clock_updated, as the side to move decides which clock is shown running.
    void _emit_board_updated();
    // Every start and end of a game goes through here, so the clocks never show a
    // game running that has ended, and an ended game is paused no more.
    void _set_game_active(bool active);

    // Engine clients and their start-up.
    enum class EngineRole { White, Black };
    UCIEngine* _create_engine(EngineRole role);
    void _drop_engine(UCIEngine*& engine);
    void _start_startup_polls(const QString& mode);
    void _poll_startup();
    void _on_startup_complete();
    void _on_engine_exited(const QString& exit);
    // Stops the game (and a running match or tournament, its finished games kept)
    // and tells of the engine's failure.
    void _engine_failure(const QString& text);

    // Play.
    void _start_clock();
    void _tick_clock(qint64 elapsed_ms);
    std::optional<chess::Move> _probe_gui_book();
    void _start_engine_move();
    void _on_bestmove(const QString& move);
    qint64 _min_think_time_ms();
    void _deliver_bestmove(const QString& move);
    void _apply_bestmove(const QString& move);  // also the match runner's
    void _on_info(const EngineInfo& info);
    void _on_info2(const EngineInfo& info);
    void _end_game(const QString& text, const QString& result);
    bool _check_game_over();

    // Match games (the match runner's).
    void _start_engine_game(const EngineGameSetup& setup);
    void _set_engine_thinking(bool thinking) { engine_thinking_ = thinking; }
    chess::Game _record_as_game(rules::RecordComments comments) const;
    // The PGN text Save writes for the game shown: the loaded tree, else the played record
    // as _played_game tags it.
    std::string _game_pgn_text() const;
    chess::Game _played_game() const;
    // Where the game shown stands in `text`, the bytes of file `path` with scan() index
    // `index`, as it was read from that file or saved into it; none when it does not.
    std::optional<std::size_t> _shown_game_in(const QString& path, const std::string& text,
                                              const std::vector<chess::pgn::IndexEntry>& index) const;

    // The flat record: cleared to start at `start`, extended by one move, rebuilt.
    void _reset_record(const chess::Board& start);
    void _play_and_record(const chess::Move& move, const QString& eval = QString(),
                          const QString& comment = QString(), const NagSet& nags = {});
    chess::Board _record_position(int plies) const;
    void _rebuild_board(int plies);
    void _apply_pgn_game(chess::Game game);

    // Analysis mode.
    void _analysis_move(const chess::Move& move);
    bool _analysis_takeback();
    // Stops the engine's search or drops its held answer: neither may reach a changed board.
    void _drop_owed_answer();

    // --- The board and the record ---
    chess::Board board_;
    QList<MoveRecord> move_history_;
    // The board before the record's first entry; takebacks, navigation and saves
    // replay the record from here, so a game from a set-up position keeps its start.
    chess::Board record_start_;
    // Record entries that lie before record_start_'s position plus the board's own
    // moves: non-zero only in a game played on from a position of the record.
    int record_base_plies_ = 0;
    QString pgn_game_header_;
    QString pgn_game_error_;
    bool game_resigned_ = false;
    QString game_result_ = QStringLiteral("*");

    // --- The game ---
    UCIEngine* engine_ = nullptr;
    UCIEngine* engine2_ = nullptr;
    QString engine_path_;
    chess::Color player_color_ = chess::Color::White;
    int elo_level_ = DEFAULT_ELO_LEVEL;
    qint64 time_base_ms_ = 600000;
    qint64 time_inc_ms_ = 0;
    qint64 movetime_ms_ = 0;
    qint64 white_time_ms_ = 0;
    qint64 black_time_ms_ = 0;
    QTimer clock_timer_;          // 100 ms, repeating
    QElapsedTimer clock_elapsed_;  // since the last tick; restarted whenever clock_timer_ starts
    bool game_active_ = false;
    bool paused_ = false;
    bool engine_thinking_ = false;
    bool engine_vs_engine_ = false;
    QString gui_book_path_;
    bool was_in_book_ = false;

    // Start-up of a new game or a match game.
    QString startup_mode_;   // "newgame" or "match"
    QString startup_phase_;  // "wait_uciok", "wait_readyok", then "done" once play runs
    int startup_polls_ = 0;
    QTimer startup_timer_;
    rules::EngineOptionSettings engine_settings_, engine2_settings_;

    // Engine moves of a game against the user.
    QElapsedTimer think_timer_;
    QTimer hold_timer_;  // the natural thinking-time hold of an engine move
    QString held_move_;
    int stale_bestmoves_ = 0;  // answers still owed by searches a takeback stopped
    std::mt19937 rng_{std::random_device{}()};

    // Clients are told apart by number, so a late signal of a replaced one is dropped.
    quint64 engine_serial_ = 0;
    quint64 engine_id_ = 0, engine2_id_ = 0;

    // --- The parts ---
    PgnNavigator pgn_;
    AnalysisMode analysis_{board_};
    MatchRunner match_{*this};
};
