/*
 * Runs a UCI engine over a game and turns its output into per-ply measurements. analyze_game
 * checks the start FEN and every move on the board before it starts the engine. It then asks for
 * several lines at each position, adds SAN to them, and reports progress and checks for cancelling
 * after each ply. aggregate_multipv reduces the engine's info records to one line per distinct
 * first move. build_measurement_from_engine_analysis turns a GameAnalysis into a Measurement with
 * phases, best and played evaluations, loss, strength, assessments and header fields.
 */
#include "chess_gui/analysis/engine_adapter.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/calculations.h"
#include "chess_gui/analysis/mate_conversion.h"
#include "chess_gui/analysis/move_assessor.h"
#include "chess_gui/analysis/phase_classifier.h"
#include "chess_gui/uci_engine.h"
#include "chesslib/board.h"

namespace analysis {

// Equality covers exactly the fields listed in each tie.
bool operator==(const MoveAnalysis& a, const MoveAnalysis& b) {
    return std::tie(a.move_uci, a.move_san, a.eval_cp, a.eval_mate, a.pv, a.depth) ==
           std::tie(b.move_uci, b.move_san, b.eval_cp, b.eval_mate, b.pv, b.depth);
}

bool operator==(const PlyAnalysis& a, const PlyAnalysis& b) {
    return std::tie(a.ply, a.fen_before, a.side_to_move, a.played_move_uci, a.played_move_san, a.legal_moves,
                    a.depth_reached, a.engine_time_ms) ==
           std::tie(b.ply, b.fen_before, b.side_to_move, b.played_move_uci, b.played_move_san, b.legal_moves,
                    b.depth_reached, b.engine_time_ms);
}

bool operator==(const GameAnalysis& a, const GameAnalysis& b) {
    return std::tie(a.engine_id, a.engine_options_used, a.depth, a.multipv, a.plies) ==
           std::tie(b.engine_id, b.engine_options_used, b.depth, b.multipv, b.plies);
}

// --- Engine output -----------------------------------------------------------------------

std::optional<EngineInfo> parse_info_line(const QString& line) {
    // Lines that do not start with "info" give nothing without being parsed.
    if (!line.startsWith(QLatin1String("info"))) return std::nullopt;
    return uci::parse_info(line);
}

namespace {

// The caller must pass a record whose pv is present and not empty. A missing depth becomes 0, and
// the depth is clamped to the int range.
MoveAnalysis line_of(const EngineInfo& info) {
    MoveAnalysis line;
    line.move_uci = info.pv->first().toStdString();
    line.eval_cp = info.score_cp;
    line.eval_mate = info.score_mate;
    for (const QString& move : *info.pv) line.pv.push_back(move.toStdString());
    line.depth = static_cast<int>(std::clamp<qint64>(info.depth.value_or(0), 0, std::numeric_limits<int>::max()));
    return line;
}

}  // namespace

std::vector<MoveAnalysis> aggregate_multipv(const std::vector<EngineInfo>& infos) {
    // A slot number is a rank within one iteration, not a move: a search stopped
    // after the first line of an iteration has that line in slot 1 and the
    // iteration before in the other slots, where the same move may stand again
    // in place of one that is then lost. So the lines are read by iteration,
    // deepest first, and each move is listed once; how many there are still
    // follows each slot's deepest record.
    std::map<qint64, const EngineInfo*> deepest;                           // by slot
    // The map is ordered by key, so the deepest iteration comes first, then slot 1, 2 and so on
    // within it.
    std::map<std::pair<qint64, qint64>, const EngineInfo*> by_iteration;  // by (-depth, slot)
    for (const EngineInfo& info : infos) {
        // Records without a pv are left out of both maps.
        if (!info.pv) continue;
        const EngineInfo*& kept = deepest[info.multipv];
        // With >=, a later record at equal depth replaces an earlier one for the same slot.
        if (!kept || info.depth.value_or(0) >= kept->depth.value_or(0)) kept = &info;
        if (!info.pv->isEmpty()) by_iteration[{-info.depth.value_or(0), info.multipv}] = &info;
    }
    // The number of lines to return is the number of slots whose deepest record has a non-empty
    // pv.
    const auto count = static_cast<std::size_t>(
        std::count_if(deepest.begin(), deepest.end(), [](const auto& slot) { return !slot.second->pv->isEmpty(); }));
    std::vector<MoveAnalysis> lines;
    std::set<QString> listed;
    // Example: slots 1 to 3 hold e4, d4 and Nf3 at depth 20, and the search stops after slot 1 of
    // depth 21, again e4. Here count is 3, and the keys give e4 at 21, e4 at 20 (skipped as
    // already listed), d4 and Nf3, so three distinct lines.
    for (const auto& [key, info] : by_iteration) {
        if (lines.size() == count) break;
        // Only the first record of each move is kept, which is its deepest one.
        if (listed.insert(info->pv->first()).second) lines.push_back(line_of(*info));
    }
    return lines;
}

// --- Game analysis -----------------------------------------------------------------------

namespace {

// The game's moves read on the board from the start, so a bad list fails before
// any engine runs.
std::vector<chess::Move> checked_moves(chess::Board board, const std::vector<std::string>& uci_moves) {
    // The board is taken by value, so the caller's board stays at the start position. The ply
    // number in the error starts at 1.
    std::vector<chess::Move> moves;
    moves.reserve(uci_moves.size());
    for (std::size_t i = 0; i < uci_moves.size(); ++i) {
        const auto move = board.parse_uci(uci_moves[i]);
        if (!move) throw ValueError("Illegal move " + uci_moves[i] + " at ply " + std::to_string(i + 1));
        board.push_unchecked(*move);
        moves.push_back(*move);
    }
    return moves;
}

chess::Board start_board(const std::string& start_fen) {
    std::string error;
    auto board = chess::Board::from_fen(start_fen, &error);
    if (!board) throw ValueError("Invalid FEN: " + error);
    return *board;
}

// The SAN of a line's first move, or its UCI text when it is not a legal move here.
std::string line_san(const chess::Board& board, const std::string& uci) {
    const auto move = board.parse_uci(uci);
    return move ? board.san(*move) : uci;
}

}  // namespace

GameAnalysis analyze_game(const std::string& start_fen, const std::vector<chess::Move>& moves,
                          const EngineConfig& config, const AnalysisProgress& progress, const CancelFlag* cancel) {
    std::vector<std::string> uci_moves;
    uci_moves.reserve(moves.size());
    // Moves are turned back into UCI text so that the string overload checks them again on its own
    // board.
    for (const chess::Move& move : moves) uci_moves.push_back(move.uci());
    return analyze_game(start_fen, uci_moves, config, progress, cancel);
}

GameAnalysis analyze_game(const std::string& start_fen, const std::vector<std::string>& uci_moves,
                          const EngineConfig& config, const AnalysisProgress& progress, const CancelFlag* cancel) {
    chess::Board board = start_board(start_fen);
    const std::vector<chess::Move> moves = checked_moves(board, uci_moves);

    SyncUCIEngine engine(config.path);
    engine.start(cancel);
    // Hash and Threads are sent only when the lowercase names are among the engine's reported
    // options.
    if (engine.supported_options().count("hash")) engine.set_option("Hash", std::to_string(config.hash_mb));
    if (engine.supported_options().count("threads")) engine.set_option("Threads", std::to_string(config.threads));
    // new_game is sent once before the first position is searched.
    engine.new_game(cancel);

    GameAnalysis result;
    const int total = static_cast<int>(moves.size());
    for (int i = 0; i < total; ++i) {
        const chess::Move& move = moves[static_cast<std::size_t>(i)];
        PlyAnalysis ply;
        ply.ply = i + 1;
        // The FEN and SAN are taken before the move is pushed, so they describe the position the
        // move was played from.
        ply.fen_before = board.fen();
        ply.side_to_move = board.turn() == chess::Color::White ? "white" : "black";
        ply.played_move_uci = move.uci();
        ply.played_move_san = board.san(move);
        // Without a configured count, every legal move gets a line, and at least 1. For example,
        // 30 legal moves ask for 30 lines.
        const int lines = config.multipv ? *config.multipv
                                         : std::max<int>(1, static_cast<int>(board.legal_moves().size()));
        // Keeps the largest line count used. build_measurement_from_engine_analysis treats a value
        // above 1 as having per-move lines.
        result.multipv = std::max(result.multipv, lines);
        ply.legal_moves = engine.analyze_position(ply.fen_before, config.depth, lines, config.time_per_move_ms, cancel)
                              .first;
        for (MoveAnalysis& line : ply.legal_moves) line.move_san = line_san(board, line.move_uci);
        // The depth of the best line stands for the ply, and is 0 when the engine returned no
        // lines.
        ply.depth_reached = ply.legal_moves.empty() ? 0 : ply.legal_moves.front().depth;
        result.plies.push_back(std::move(ply));
        board.push_unchecked(move);
        if (progress) progress(i + 1, total);
        // Cancelling is checked only after a ply is stored and reported, and throwing means no
        // partial analysis is returned.
        if (cancel && cancel->load()) throw Cancelled("Analysis cancelled");
    }
    result.engine_id = engine.engine_id();
    // The recorded values are the configured ones, whether or not the engine offered those
    // options.
    result.engine_options_used = {{"Hash", config.hash_mb}, {"Threads", config.threads}};
    result.depth = config.depth;
    return result;
}

// --- Measurement ---------------------------------------------------------------------------

double line_eval_pawns(const MoveAnalysis& line) {
    // A line with neither a centipawn nor a mate score counts as 0.0 pawns.
    if (!line.eval_mate && !line.eval_cp) return 0.0;
    return eval_to_pawns(line.eval_cp, line.eval_mate);
}

namespace {

// A ply the engine gave no lines for keeps only its number, side and played move, with no
// evaluations.
PlyMeasurement play_ply(const PlyAnalysis& ply) {
    PlyMeasurement m;
    m.ply = ply.ply;
    m.side = ply.side_to_move;
    m.played_san = ply.played_move_san;
    m.phase = PHASE_PLAY;
    return m;
}

// The played move's evaluation: its own line in a run with several lines; else
// the best line's when it was the best move, else minus the reply's best.
double played_eval(const std::vector<PlyAnalysis>& plies, std::size_t i, bool perfect) {
    // Requires at least one line for this ply. In the per-move case, a played move missing from
    // the lines falls through to the fallback below.
    const PlyAnalysis& ply = plies[i];
    if (perfect) {
        for (const MoveAnalysis& line : ply.legal_moves)
            if (line.move_uci == ply.played_move_uci) return line_eval_pawns(line);
    }
    const double best = line_eval_pawns(ply.legal_moves.front());
    if (ply.played_move_uci == ply.legal_moves.front().move_uci) return best;
    // The next ply's best score is from the opponent's side, so it is negated. For example, +1.2
    // for the reply gives -1.2 for the played move. On the last ply, or when the next ply has no
    // lines, the best score is used, which gives a loss of 0.
    if (i + 1 < plies.size() && !plies[i + 1].legal_moves.empty())
        return -line_eval_pawns(plies[i + 1].legal_moves.front());
    return best;
}

}  // namespace

Measurement build_measurement_from_engine_analysis(const GameHeader& header, const GameAnalysis& analysis,
                                                   double engine_rating, const std::string& fallback_result) {
    std::vector<std::optional<std::string>> played;
    for (const PlyAnalysis& ply : analysis.plies) played.emplace_back(ply.played_move_san);
    // classify_game returns one phase per played move, indexed like analysis.plies.
    const std::vector<std::string> phases = classify_game(played);
    const bool perfect = analysis.multipv > 1;

    Measurement m;
    for (std::size_t i = 0; i < analysis.plies.size(); ++i) {
        const PlyAnalysis& ply = analysis.plies[i];
        if (ply.legal_moves.empty()) {
            m.plies.push_back(play_ply(ply));
            continue;
        }
        const MoveAnalysis& best_line = ply.legal_moves.front();
        PlyMeasurement p;
        p.ply = ply.ply;
        p.side = ply.side_to_move;
        p.played_san = ply.played_move_san;
        p.best_san = best_line.move_san.empty() ? best_line.move_uci : best_line.move_san;
        p.best_eval_pawns = line_eval_pawns(best_line);
        p.played_eval_pawns = played_eval(analysis.plies, i, perfect);
        // Example: a best of +0.8 and a played value of -0.4 give a loss of 1.2 pawns.
        p.eval_loss_pawns = p.best_eval_pawns - p.played_eval_pawns;
        p.strength = per_move_strength(p.best_eval_pawns, p.played_eval_pawns, engine_rating);
        p.phase = to_public_phase(phases[i]);
        // Moves in the play phase get an empty assessment.
        p.assessment = phases[i] == PHASE_PLAY ? "" : assess_move(p.eval_loss_pawns);
        for (const MoveAnalysis& line : ply.legal_moves)
            p.legal_moves.push_back({line.move_uci, line.move_san.empty() ? line.move_uci : line.move_san,
                                     line.eval_cp, line.eval_mate, line_eval_pawns(line)});
        m.plies.push_back(std::move(p));
    }

    m.white = header.white.value_or("Unknown");
    m.black = header.black.value_or("Unknown");
    m.white_measurement = build_player_measurement(m.plies, "white", m.white);
    m.black_measurement = build_player_measurement(m.plies, "black", m.black);
    if (header.date) {
        m.date = *header.date;
        std::replace(m.date.begin(), m.date.end(), '.', '-');
    } else {
        m.date = "?\?\?\?-?\?-?\?";
    }
    m.event = header.event.value_or("");
    m.site = header.site.value_or("");
    m.eco = header.eco.value_or("");
    m.opening = header.opening.value_or("");
    // The header's result wins, and fallback_result is used only when the header has none.
    m.result = header.result.value_or(fallback_result);
    m.engine_id = analysis.engine_id;
    m.engine_depth = analysis.depth;
    m.engine_multipv = analysis.multipv;
    m.n_plies = static_cast<int>(m.plies.size());
    m.analyzed_at = now_iso();
    m.source = "engine";
    m.schema_version = SCHEMA_VERSION;
    return m;
}

void register_analysis_types() {
    register_measurement_types();
    // The function-local static makes the registration run once per process, however many times
    // this is called.
    static const int id = qRegisterMetaType<analysis::GameAnalysis>("analysis::GameAnalysis");
    (void)id;
}

}  // namespace analysis
