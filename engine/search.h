// The search: the record of the running search, the limits a "go" carries,
// and the root driver that turns them into "info" and "bestmove" lines.
#pragma once
#include <cstdint>
#include "types.h"

struct Position;

// Limits of one "go", as the host sent them (times in milliseconds, 0 when
// not given).
struct GoLimits {
    std::int32_t wtime = 0;
    std::int32_t btime = 0;
    std::int32_t winc = 0;
    std::int32_t binc = 0;
    std::int32_t movestogo = 0;
    std::int32_t movetime = 0;
    std::int32_t depth = 0;
    std::int32_t nodes = 0;
    bool infinite = false;
};

constexpr std::int64_t NO_TIME_LIMIT = (std::int64_t(1) << 62) - 1;
constexpr std::uint64_t NO_NODE_LIMIT = ~std::uint64_t(0);
constexpr int MAX_PLY = 128;

// Scores are from the side to move's view: being mated in n plies scores
// n - MATE_SCORE, and a win the tablebases promise scores TB_WIN_SCORE.
constexpr int MATE_SCORE = 31000;
constexpr int TB_WIN_SCORE = 30871;

// The UCI form of a score: "cp N", or "mate N" in moves for scores at or
// beyond the mate bound (negative when the side to move is mated), so a
// tablebase win reads "mate 65".
struct ScoreText {
    char text[24];
    const char* c_str() const { return text; }
};
ScoreText uci_score_text(int score);

// The one process-wide record of the running search. "stop" and "quit" (from
// the dispatcher or the input poll) set `stop`; every search clears it.
struct SearchState {
    std::uint8_t stop = 0;
    std::uint64_t nodes = 0;
    std::int32_t sel_depth = 0;
    std::int32_t iteration = 0;
    std::uint64_t start_ms = 0;
    std::int64_t soft_ms = NO_TIME_LIMIT;
    std::int64_t hard_ms = NO_TIME_LIMIT;
    Move best_move = NO_MOVE;
    Move excluded_moves[256] = {};
    std::int32_t excluded_count = 0;
    std::int32_t prev_line_count = 0;
    std::uint8_t pv_reported = 0;
    std::int32_t pv_report_count = 0;
    std::uint64_t node_limit = NO_NODE_LIMIT;  // "go nodes", enforced at every node
};

extern SearchState search_state;

// The MultiPV option, 1..256.
extern int multi_pv;

// One entry per ply of the search line. The root's entry is the third of the
// stack, so the two entries before it exist and read as zero.
struct StackEntry {
    std::int32_t static_eval;
    Move excluded;  // skipped by this node (singular verification)
    Move current;   // the move being searched from this node, 65 for the null move
    Move pv[MAX_PLY];
    std::int32_t pv_len;
};

// Late-move reductions by [depth][move number], built once at start-up.
extern std::int32_t lmr_table[MAX_PLY][256];
void init_lmr_table();

// Fail-soft principal-variation search of one node, and the capture search
// at its leaves. `pos` is restored before they return.
int search(Position& pos, StackEntry* ss, int depth, int alpha, int beta, bool is_pv, int ply);
int quiescence_search(Position& pos, StackEntry* ss, int alpha, int beta, int ply);

// Prints (and logs) one "info" line; moves of `pv` that do not replay legally
// are left out and logged.
void print_info(Position& pos, int depth, int line, int score, const Move* pv, int pv_len);
// Replays a new principal variation; logs the first few that do not replay
// legally. True when every move is legal.
bool check_pv_integrity(Position& pos, int ply, int depth, Move move, const Move* child_pv, int child_len,
                        const Move* new_pv, int new_len);

// Runs the search of `pos` under `limits`, printing "info" lines and the
// final "bestmove". `pos` is left as it was.
void search_root(Position& pos, const GoLimits& limits);
