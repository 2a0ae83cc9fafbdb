#pragma once
// Engine analysis of games: a blocking UCI driver (SyncUCIEngine), the records
// of an engine's view of each position, and the rating of a whole game from
// them.
//
// SyncUCIEngine owns its engine process on the thread that uses it and waits
// for the engine's answers in steps of at most 100 ms, so a caller on a worker
// thread can be cancelled promptly through a CancelFlag.
#include <QMetaType>
#include <QProcess>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chess_gui/analysis/calculations.h"
#include "chess_gui/analysis/measurements.h"
#include "chess_gui/game_records.h"
#include "chesslib/types.h"

namespace analysis {

// One MultiPV line of one position.
struct MoveAnalysis {
    std::string move_uci;  // the line's first move
    std::string move_san;  // empty unless the caller fills it
    std::optional<long long> eval_cp;    // from the side to move's view
    std::optional<long long> eval_mate;  // negative: the side to move is mated
    std::vector<std::string> pv;
    int depth = 0;
};

// One analysed position of a game.
struct PlyAnalysis {
    int ply = 0;  // 1 for the first analysed move
    std::string fen_before;
    std::string side_to_move;  // "white" or "black"
    std::string played_move_uci;
    std::string played_move_san;
    std::vector<MoveAnalysis> legal_moves;  // best line first
    int depth_reached = 0;                  // the best line's depth, 0 without lines
    int engine_time_ms = 0;
};

struct GameAnalysis {
    std::string engine_id;
    std::map<std::string, int> engine_options_used;
    int depth = 0;
    int multipv = 0;  // the largest number of lines asked for in any position
    std::vector<PlyAnalysis> plies;
};

bool operator==(const MoveAnalysis& a, const MoveAnalysis& b);
bool operator==(const PlyAnalysis& a, const PlyAnalysis& b);
bool operator==(const GameAnalysis& a, const GameAnalysis& b);

// Set from another thread to stop an analysis at its next step.
using CancelFlag = std::atomic<bool>;

// The record of an "info" line (the engine client's rule), nothing for a line
// that does not begin with "info".
std::optional<EngineInfo> parse_info_line(const QString& line);
// The lines of one search, best first and one per move: the deepest
// iteration's lines in slot order, then the lines of each shallower iteration
// whose first move is not listed yet, as many as there are slots whose deepest
// record has a non-empty pv. Of the records of one slot at one depth the later
// one counts; records without a pv are passed over.
std::vector<MoveAnalysis> aggregate_multipv(const std::vector<EngineInfo>& infos);

struct EngineTimeouts {
    std::chrono::milliseconds ready{30000};      // "uciok" and "readyok"
    std::chrono::milliseconds bestmove{600000};  // "bestmove"
    std::chrono::milliseconds quit{3000};        // the exit after "quit"
};

class SyncUCIEngine {
public:
    static constexpr std::chrono::milliseconds READY_TIMEOUT{30000};
    static constexpr std::chrono::milliseconds BESTMOVE_TIMEOUT{600000};
    static constexpr std::chrono::milliseconds QUIT_TIMEOUT{3000};
    // The wait for the process itself to start: a limit of its own, so that
    // short handshake limits do not turn a slow start on a loaded machine into
    // a failure to start.
    static constexpr std::chrono::milliseconds PROCESS_START_TIMEOUT{30000};

    // FileNotFoundError "Engine binary not found: {path}" when no file is there;
    // starts nothing.
    explicit SyncUCIEngine(std::string engine_path, EngineTimeouts timeouts = {});
    // Quits the engine when it still runs.
    ~SyncUCIEngine();
    SyncUCIEngine(const SyncUCIEngine&) = delete;
    SyncUCIEngine& operator=(const SyncUCIEngine&) = delete;

    // Starts the process in the engine's folder and completes the handshake.
    void start(const CancelFlag* cancel = nullptr);
    // Asks the engine to quit, kills it when it has not ended in time, and forgets
    // it. Never fails; may be called any number of times.
    void quit() noexcept;

    // "setoption name {name} value {value}", sent whether or not it was advertised.
    void set_option(const std::string& name, const std::string& value);
    void new_game(const CancelFlag* cancel = nullptr);
    // The lines of the position (best first) and the best-move word of the engine's
    // "bestmove" line, as it stands. Searches to `depth`, or for `movetime_ms` when
    // given. A set cancel flag stops the search and throws Cancelled.
    std::pair<std::vector<MoveAnalysis>, std::string> analyze_position(const std::string& fen, int depth,
                                                                       int multipv = 1,
                                                                       std::optional<int> movetime_ms = std::nullopt,
                                                                       const CancelFlag* cancel = nullptr);

    const std::string& engine_path() const { return engine_path_; }
    // The text of the engine's latest "id name" line; empty without one.
    const std::string& engine_id() const { return engine_id_; }
    // The names of the advertised options, lower case.
    const std::set<std::string>& supported_options() const { return supported_options_; }
    // The first 300 characters the engine wrote to its error stream.
    const QString& stderr_head() const { return stderr_head_; }
    // Every "info" record of the last analyze_position, in arrival order.
    const std::vector<EngineInfo>& last_infos() const { return last_infos_; }
    bool is_running() const;

private:
    void send(const QString& command);
    void send_and_wait(const QString& command, const QString& expected, const CancelFlag* cancel);
    // Takes what the engine has written into the line buffer; waits up to wait_ms
    // for more first when nothing is there.
    void pump(int wait_ms);
    void store_line(const QString& line);
    void throw_if_cancelled(const CancelFlag* cancel, bool searching);

    std::string engine_path_;
    EngineTimeouts timeouts_;
    std::unique_ptr<QProcess> process_;
    std::string engine_id_;
    std::set<std::string> supported_options_;
    std::vector<QString> lines_;  // every non-empty output line, stripped, never trimmed
    QByteArray partial_;          // output after the last line end
    QString stderr_head_;
    std::vector<EngineInfo> last_infos_;
};

// How to drive the engine for one game.
struct EngineConfig {
    std::string path;
    std::string name;  // carried along, not sent
    int depth = 22;
    std::optional<int> multipv;  // lines per position; none means "all" (every legal move)
    int hash_mb = 256;
    int threads = 1;
    std::optional<int> time_per_move_ms;  // when given, searched for this long instead of to the depth
};

// Called after each ply with (plies done, plies in total).
using AnalysisProgress = std::function<void(int, int)>;

// Analyses every move of a game with one engine process (quit however the run
// ends). The moves are checked first: ValueError "Illegal move {uci} at ply {n}".
GameAnalysis analyze_game(const std::string& start_fen, const std::vector<std::string>& uci_moves,
                          const EngineConfig& config, const AnalysisProgress& progress = {},
                          const CancelFlag* cancel = nullptr);
GameAnalysis analyze_game(const std::string& start_fen, const std::vector<chess::Move>& moves,
                          const EngineConfig& config, const AnalysisProgress& progress = {},
                          const CancelFlag* cancel = nullptr);

// The PGN header fields a measurement carries; each may be missing.
struct GameHeader {
    std::optional<std::string> white, black, date, event, site, eco, opening, result;
};

// A line's evaluation in pawns: the mate scale, else centipawns / 100, else 0.0.
double line_eval_pawns(const MoveAnalysis& line);

// Rates every ply and both players of an engine analysis.
Measurement build_measurement_from_engine_analysis(const GameHeader& header, const GameAnalysis& analysis,
                                                   double engine_rating = DEFAULT_ENGINE_RATING,
                                                   const std::string& fallback_result = "*");

// Registers Measurement and GameAnalysis for queued signals.
void register_analysis_types();

}  // namespace analysis

Q_DECLARE_METATYPE(analysis::GameAnalysis)
