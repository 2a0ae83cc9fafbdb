#pragma once
// The GUI's one play controller: games against an engine, engine matches and
// round-robin tournaments, the loaded PGN game tree and analysis mode. The
// main window reads (and in a few places writes) its public fields directly;
// they are part of its interface.
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <utility>

#include "chess_gui/controller_rules.h"
#include "chess_gui/game_records.h"
#include "chesslib/board.h"
#include "chesslib/game.h"

class UCIEngine;

// (result code, White's participant index, plies) of one tournament game.
struct TournamentGame {
    QString result;
    int white = 0;
    int plies = 0;
};

struct Crosstable {
    QList<TournamentParticipant> participants;
    // [i][j]: i's points against j; none on the diagonal and for pairings not yet played.
    QList<QList<std::optional<double>>> scores;
    QList<double> totals;
};

class GameController : public QObject {
    Q_OBJECT
public:
    explicit GameController(QObject* parent = nullptr);
    ~GameController() override;

    void set_engine_path(const QString& path);
    void _emit_board_updated();
    void _send_engine_options(UCIEngine* e, const QString& style = QStringLiteral("PeSTO"), int hash_mb = 64,
                              int threads = 1, const QString& book_path = QString(),
                              const QString& syzygy_path = QString());

    // --- Play against the engine ---------------------------------------------------------
    void new_game(chess::Color player_color = chess::Color::White, int elo_level_idx = DEFAULT_ELO_LEVEL,
                  qint64 time_base_ms = 600000, qint64 time_inc_ms = 0, qint64 movetime_ms = 0,
                  const std::optional<QString>& fen = std::nullopt, const QString& style = QStringLiteral("PeSTO"),
                  int hash_mb = 64, int threads = 1, const QString& book_path = QString(),
                  const QString& syzygy_path = QString());
    void new_game(const NewGameSettings& settings, const std::optional<QString>& fen = std::nullopt);
    void stop_game();
    void stop_match();
    void toggle_pause();
    void human_move(const chess::Move& move);
    bool takeback();
    qint64 _min_think_time_ms();
    std::optional<chess::Move> _probe_gui_book();
    void _start_engine_move();
    void _on_bestmove(const QString& move);
    int _anim_duration_ms() const;
    void _deliver_bestmove(const QString& move);
    void _handle_eve_bestmove(const QString& move);
    void _apply_bestmove(const QString& move);
    void _on_info(const EngineInfo& info);
    void _on_info2(const EngineInfo& info);
    void _tick_clock();
    void _end_game(const QString& text, const QString& result);
    bool _check_game_over();
    QString _position_string() const;

    // --- Matches and tournaments ---------------------------------------------------------
    void start_engine_match(const QString& engine1_path, const QString& engine2_path, int num_games = 1,
                            qint64 time_base_ms = 60000, qint64 time_inc_ms = 0, qint64 movetime_ms = 0,
                            const QString& engine1_style = QStringLiteral("PeSTO"),
                            const QString& engine2_style = QStringLiteral("PeSTO"), int engine1_hash = 64,
                            int engine1_threads = 1, const QString& engine1_book = QString(),
                            int engine2_hash = 64, int engine2_threads = 1,
                            const QString& engine2_book = QString(), const QString& engine1_syzygy = QString(),
                            const QString& engine2_syzygy = QString(),
                            const QString& engine1_display_name = QString(),
                            const QString& engine2_display_name = QString());
    void start_engine_match(const MatchSettings& settings);
    void _match_start_next_game();
    QString _make_label(const UCIEngine* e, const QString& style) const;
    void _poll_startup();
    void _on_startup_complete();
    void _match_record_result(const QString& result);
    void _save_match_game_pgn(const QString& result);
    void _match_finished();
    std::pair<double, double> match_scores() const;
    void start_tournament(const QList<TournamentParticipant>& participants, int games_per_pairing = 2,
                          qint64 time_base_ms = 60000, qint64 time_inc_ms = 0, qint64 movetime_ms = 0);
    void start_tournament(const TournamentSettings& settings);
    void _tournament_start_pairing();
    void _tournament_record_pairing();
    void _tournament_finished();
    Crosstable tournament_crosstable() const;
    void _eve_next_move();
    void _poll_bestmove();

    // --- PGN files and the game tree -----------------------------------------------------
    // Errors reach the caller as a message in `error` (false returned).
    bool save_pgn(const QString& path, QString* error = nullptr);
    QList<PgnIndexEntry> scan_pgn_games(const QString& path, QString* error = nullptr) const;
    int pgn_game_count() const { return _pgn_games.size(); }
    int pgn_game_index() const { return _pgn_game_index; }
    bool load_pgn(const QString& path, int index = 0);
    bool load_pgn_game(int index);
    bool next_pgn_game();
    bool prev_pgn_game();
    bool has_game_tree() const;
    bool goto_node(chess::GameNode* node);
    chess::GameNode* mainline_node_at_ply(int ply) const;
    bool step_node(int delta);
    std::optional<int> mainline_ply_of_node(const chess::GameNode* node) const;
    bool add_analysis_variation(const chess::Move& move);
    void _apply_pgn_game(chess::Game game);
    int load_opening_line(const QStringList& uci_moves, const QString& label = QString());
    void play_from_here(chess::Color player_color = chess::Color::White, int elo_level_idx = DEFAULT_ELO_LEVEL,
                        qint64 time_base_ms = 600000, qint64 time_inc_ms = 0, qint64 movetime_ms = 0,
                        const QString& style = QStringLiteral("PeSTO"), int hash_mb = 0, int threads = 0,
                        const QString& book_path = QString(), const QString& syzygy_path = QString());
    void play_from_here(const NewGameSettings& settings);
    void set_annotation(int ply, const std::optional<QString>& comment = std::nullopt,
                        const std::optional<NagSet>& nags = std::nullopt);
    void navigate_to_ply(int ply);
    // The record entry the board shows: the number of recorded moves played to reach it.
    int record_ply() const { return _board_record_ply(); }
    bool set_analysis_position(const QString& fen);

    // --- Analysis mode -------------------------------------------------------------------
    void start_analysis(const QString& style = QStringLiteral("PeSTO"));
    void _poll_analysis_startup();
    void _analysis_move(const chess::Move& move);
    void _analysis_send_position();
    void stop_analysis();
    void set_analysis_multipv(int n);

signals:
    void board_updated();
    void game_over(const QString& text);
    void engine_info(const EngineInfo& info);
    void engine2_info(const EngineInfo& info);
    void clock_updated();
    void status_message(const QString& text);
    void match_updated();
    void match_pgn_saved(const QString& path);
    void engine_names_updated(const QString& white, const QString& black);
    void opening_updated(const QString& eco, const QString& name);
    void animate_move(const chess::Move& move, const chess::Piece& piece, int duration_ms);

public:
    // --- State (the main window's view of the controller) --------------------------------
    chess::Board board;
    QList<MoveRecord> move_history;
    UCIEngine* engine = nullptr;
    QString engine_path;
    QString _pgn_path;
    QList<PgnIndexEntry> _pgn_games;
    int _pgn_game_index = 0;
    QString _pgn_game_header;
    std::shared_ptr<chess::Game> pgn_game;
    chess::GameNode* current_node = nullptr;
    chess::Color player_color = chess::Color::White;
    int elo_level = DEFAULT_ELO_LEVEL;
    qint64 time_base_ms = 600000;
    qint64 time_inc_ms = 0;
    qint64 movetime_ms = 0;
    qint64 white_time_ms = 0;
    qint64 black_time_ms = 0;
    QTimer clock_timer;
    bool game_active = false;
    bool paused = false;
    bool engine_thinking = false;
    QString _gui_book_path;
    bool _was_in_book = false;
    bool analysing = false;
    UCIEngine* _analysis_engine = nullptr;
    int analysis_multipv = 3;
    UCIEngine* engine2 = nullptr;
    bool engine_vs_engine = false;
    bool match_active = false;
    int match_total_games = 0;
    int match_current_game = 0;
    QList<MatchResultRow> match_results;
    QString match_engine1_path, match_engine2_path;
    QString match_engine1_style = QStringLiteral("PeSTO"), match_engine2_style = QStringLiteral("PeSTO");
    QString match_engine1_name, match_engine2_name;
    QTimer match_next_timer;
    QString _eve_white_style, _eve_black_style, _eve_white_name, _eve_black_name;
    bool tournament_active = false;
    QList<TournamentParticipant> tournament_participants;
    QList<std::pair<int, int>> tournament_pairings;
    int tournament_pairing_idx = 0;
    int tournament_games_per_pairing = 2;
    std::map<std::pair<int, int>, QList<TournamentGame>> tournament_results;
    QMap<int, double> tournament_scores;

    // The copy of the board the current analysis lines belong to (none before the first send).
    std::optional<chess::Board> analysis_board;

    // The board before the flat record's first entry; takebacks, navigation and saves
    // replay the record from here, so a game from a set-up position keeps its start.
    chess::Board _record_start;

    // Start-up of a new game or a match game.
    QString _startup_mode;   // "newgame" or "match"
    QString _startup_phase;  // "wait_uciok", "wait_readyok", then "done" once play runs
    int _startup_polls = 0;
    QTimer _startup_timer;
    rules::EngineOptionSettings _engine_settings, _engine2_settings;

    // Play.
    QElapsedTimer _think_timer;
    QTimer _hold_timer;        // the natural thinking-time hold of an engine move
    QString _held_move;
    int _stale_bestmoves = 0;  // answers still owed by searches a takeback stopped
    QTimer _bestmove_poll_timer;
    std::mt19937 _rng{std::random_device{}()};

    // Matches and tournaments.
    struct MatchEngine {
        QString path;
        QString style = QStringLiteral("PeSTO");
        int hash_mb = 64;
        int threads = 1;
        QString book_path;
        QString syzygy_path;
        QString display_name;
    };
    MatchEngine _match_engine1, _match_engine2;
    QString _match_pgn_path;
    qint64 _tournament_base_ms = 60000, _tournament_inc_ms = 0, _tournament_movetime_ms = 0;
    QTimer _pairing_timer;
    QString _eve_white_display, _eve_black_display;

    // Analysis.
    QString _analysis_style = QStringLiteral("PeSTO");
    int _analysis_polls = 0;
    QTimer _analysis_poll_timer;
    bool _analysis_options_sent = false;

private:
    enum class EngineRole { White, Black, Analysis };
    UCIEngine* _create_engine(EngineRole role);
    void _drop_engine(UCIEngine*& e);
    void _start_startup_polls(const QString& mode);
    void _begin_match(const MatchSettings& settings);
    void _end_tournament_for_other_play();
    bool _analysis_takeback();
    // The flat record: cleared to start at `start`, extended by one move, rebuilt.
    void _reset_record(const chess::Board& start);
    void _play_and_record(const chess::Move& move, const QString& eval = QString(),
                          const QString& comment = QString(), const NagSet& nags = {});
    int _board_record_ply() const;
    void _rebuild_board(int plies);

    // Record entries that lie before _record_start's position plus the board's own moves:
    // non-zero only in a game played on from a position of the record.
    int _record_base_plies = 0;
    quint64 _engine_serial = 0;
    quint64 _engine_id = 0, _engine2_id = 0, _analysis_id = 0;
};
