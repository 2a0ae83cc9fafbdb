#include "search.h"
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include "attacks.h"
#include "eval.h"
#include "input.h"
#include "movegen.h"
#include "movepick.h"
#include "platform.h"
#include "position.h"
#include "syzygy.h"
#include "timeman.h"
#include "tt.h"
#include "uci_log.h"

SearchState search_state;
int multi_pv = 1;
std::int32_t lmr_table[MAX_PLY][256];

namespace {

constexpr int INF = 32000;
constexpr int NO_SCORE = 32001;  // no static evaluation / no table score
constexpr int STACK_OFFSET = 2;  // two entries before the root, read as zero

// The margins and limits of the pruning, reduction and extension steps.
// Scores are in centipawns; "depth" is the depth left to search, in plies.
// Changing one is a search change: it updates the bench signature.

// Quiescence: a capture that cannot lift the score to alpha even with this to spare is skipped.
constexpr int QS_DELTA_MARGIN = 200;
// Reverse futility: the static evaluation beats beta by a margin per ply.
constexpr int RFP_MAX_DEPTH = 8;
constexpr int RFP_MARGIN = 90;
constexpr int RFP_MARGIN_IMPROVING = 70;
// Razoring: near the leaves, far below alpha, only captures can help.
constexpr int RAZOR_MAX_DEPTH = 2;
constexpr int RAZOR_MARGIN = 300;
// Null move (above the razoring depth): passing still fails high.
// Reduction R = base + depth / divisor (+1 when improving).
constexpr int NULL_MOVE_BASE_REDUCTION = 3;
constexpr int NULL_MOVE_DEPTH_DIVISOR = 4;
// ProbCut: a good capture beats beta by a margin at reduced depth.
constexpr int PROBCUT_MIN_DEPTH = 5;
constexpr int PROBCUT_MARGIN = 200;
constexpr int PROBCUT_REDUCTION = 4;
// Internal iterative reduction: a node with no table move is searched one ply shallower.
constexpr int IIR_MIN_DEPTH = 4;
// SEE pruning: a capture losing more than the margin per ply is skipped.
constexpr int SEE_PRUNE_MAX_DEPTH = 8;
constexpr int SEE_PRUNE_MARGIN = 50;
// Futility: quiet moves are skipped when the static evaluation plus a margin per ply stays below alpha.
constexpr int FUTILITY_MAX_DEPTH = 3;
constexpr int FUTILITY_MARGIN = 125;
constexpr int FUTILITY_MARGIN_IMPROVING = 175;
// Late-move pruning: quiet moves past a count that grows with depth are skipped.
constexpr int LMP_MAX_DEPTH = 6;
constexpr std::int32_t lmp_table[2][LMP_MAX_DEPTH + 1] = {{0, 3, 5, 8, 13, 18, 25}, {0, 5, 8, 12, 18, 25, 35}};
// Singular extension: the table move is extended when every other move fails
// low against the table score less a margin per ply, at half depth.
constexpr int SINGULAR_MIN_DEPTH = 8;
constexpr int SINGULAR_TT_DEPTH_SLACK = 3;
constexpr int SINGULAR_MARGIN = 2;
// Late-move reductions: quiet moves from the fourth on, less for good history.
constexpr int LMR_MIN_DEPTH = 3;
constexpr int LMR_MIN_MOVE = 4;
constexpr int LMR_HISTORY_DIVISOR = 8192;
// Aspiration windows at the root: from this depth on, a window around the
// last score that doubles on each fail, opened fully near the mate scores.
constexpr int ASPIRATION_MIN_DEPTH = 5;
constexpr int ASPIRATION_WINDOW = 25;
constexpr int ASPIRATION_FULL_BOUND = 31900;

struct RootLine {
    Move move;
    std::int32_t score;
    Move pv[MAX_PLY];
    std::int32_t pv_len;
};
RootLine root_lines[256];

SearchState& S = search_state;
// An infinite search has no end of its own: when the host has closed our
// input, no "stop" can come any more.
bool stop_at_input_end = false;

void poll_host() {
    poll_input();
    if (stop_at_input_end && input_ended()) S.stop = 1;
}

std::int64_t elapsed_ms() { return static_cast<std::int64_t>(platform::now_ms() - S.start_ms); }

bool side_in_check(const Position& pos) {
    const Bitboard king = pos.bb[make_piece(pos.side, KING)];
    return king && is_square_attacked(lsb(king), pos.side ^ 1, pos.all, pos);
}

bool is_quiet(Move m) { return !is_capture(m) && !is_promotion(m); }

bool has_non_pawn_material(const Position& pos) {
    const int c = pos.side;
    return (pos.bb[make_piece(c, KNIGHT)] | pos.bb[make_piece(c, BISHOP)] | pos.bb[make_piece(c, ROOK)] |
            pos.bb[make_piece(c, QUEEN)]) != 0;
}

bool is_repetition(const Position& pos) {
    for (int i = pos.hist - 2; i >= 0 && i >= pos.hist - pos.halfmove; i -= 2)
        if (pos.undo[i].key == pos.key) return true;
    return false;
}

// Counts the search's nodes and enforces its limits: the node limit at every
// node, the clock and the host's input every 1024 nodes.
void count_search_node() {
    ++S.nodes;
    if (S.nodes >= S.node_limit) S.stop = 1;
    if ((S.nodes & 1023) == 0 && S.iteration >= 2) {
        if (elapsed_ms() >= S.hard_ms) S.stop = 1;
        poll_host();
    }
}

void count_quiescence_node() {
    ++S.nodes;
    if (S.nodes >= S.node_limit) S.stop = 1;
    if ((S.nodes & 4095) == 0 && elapsed_ms() >= S.hard_ms) S.stop = 1;
}

void set_pv(StackEntry* ss, Move m) {
    ss->pv[0] = m;
    const int n = (ss + 1)->pv_len < MAX_PLY - 1 ? (ss + 1)->pv_len : MAX_PLY - 1;
    std::memcpy(ss->pv + 1, (ss + 1)->pv, sizeof(Move) * static_cast<std::size_t>(n));
    ss->pv_len = n + 1;
}

int quiesce(Position& pos, StackEntry* ss, int alpha, int beta, int ply) {
    ss->pv_len = 0;
    if (S.stop) return 0;
    count_quiescence_node();
    if (ply > S.sel_depth) S.sel_depth = ply;
    const int stand = evaluate(pos);
    if (ply >= MAX_PLY) return stand;
    if (stand >= beta) return stand;
    const int alpha_in = alpha;
    if (stand > alpha) alpha = stand;

    if (const TTEntry* e = tt_probe(pos.key)) {
        const int s = tt_score_from_entry(e->score, ply);
        if (e->bound == BOUND_EXACT || (e->bound == BOUND_LOWER && s >= beta) || (e->bound == BOUND_UPPER && s <= alpha))
            return s;
    }

    Move moves[MAX_MOVES];
    std::int32_t sees[MAX_MOVES];
    const int count = static_cast<int>(gen_captures(pos, moves) - moves);
    for (int i = 0; i < count; ++i) sees[i] = see(pos, moves[i]);

    int best = stand;
    Move best_move = NO_MOVE;
    for (int n = 0; n < count; ++n) {
        // Highest exchange value next, the earliest generated on a tie.
        int bi = n;
        for (int i = n + 1; i < count; ++i)
            if (sees[i] > sees[bi]) bi = i;
        const Move m = moves[bi];
        const int sv = sees[bi];
        for (int i = bi; i > n; --i) {
            moves[i] = moves[i - 1];
            sees[i] = sees[i - 1];
        }
        moves[n] = m;
        sees[n] = sv;
        // Delta pruning, and no losing captures.
        if (sv + QS_DELTA_MARGIN + stand < alpha || sv < 0) continue;
        make_move(pos, m);
        if (!mover_king_safe(pos)) {
            unmake_move(pos, m);
            continue;
        }
        tt_prefetch(pos.key);
        const int v = -quiesce(pos, ss + 1, -beta, -alpha, ply + 1);
        unmake_move(pos, m);
        if (S.stop) return best_move ? best : 0;
        if (v > best) {
            best = v;
            best_move = m;
            if (v > alpha) {
                alpha = v;
                set_pv(ss, m);
            }
            if (v >= beta) break;
        }
    }
    if (S.stop) return best;
    // Exact only when a capture line rose above the window the caller gave:
    // a line that beat the stand pat but stayed below that alpha is still
    // only an upper bound.
    const std::uint8_t bound = best >= beta ? BOUND_LOWER : best > alpha_in && best_move ? BOUND_EXACT : BOUND_UPPER;
    tt_store_qsearch(pos.key, best, bound, best_move, ply);
    return best;
}

}  // namespace

void init_lmr_table() {
    for (int d = 1; d < MAX_PLY; ++d)
        for (int m = 1; m < 256; ++m)
            lmr_table[d][m] = static_cast<std::int32_t>(std::log(double(d)) * std::log(double(m)) / 2.25 + 0.75);
}

int quiescence_search(Position& pos, StackEntry* ss, int alpha, int beta, int ply) {
    return quiesce(pos, ss, alpha, beta, ply);
}

int search(Position& pos, StackEntry* ss, int depth, int alpha, int beta, bool is_pv, int ply) {
    ss->pv_len = 0;
    if (S.stop) return 0;
    count_search_node();
    if (ply > S.sel_depth) S.sel_depth = ply;
    if (ply >= MAX_PLY) return evaluate(pos);
    if (depth <= 0) return quiesce(pos, ss, alpha, beta, ply);
    if (depth > MAX_PLY - 1) depth = MAX_PLY - 1;

    // The root always searches its moves, even when it repeats an earlier
    // position: a draw score there would leave no line to play.
    if (ply > 0 && (pos.halfmove >= 100 || is_repetition(pos))) return 0;

    // Mate distance pruning: no line from here can beat a mate found nearer the root.
    const int alpha_in = alpha;
    if (alpha < ply - MATE_SCORE) alpha = ply - MATE_SCORE;
    if (beta > MATE_SCORE - 1 - ply) beta = MATE_SCORE - 1 - ply;
    if (alpha >= beta) return alpha;

    int tt_score = NO_SCORE, tt_depth = 0, tt_bound = BOUND_UPPER;
    Move tt_move = NO_MOVE;
    const bool tt_hit = [&] {
        const TTEntry* e = tt_probe(pos.key);
        if (!e) return false;
        tt_score = tt_score_from_entry(e->score, ply);
        tt_move = e->move;
        tt_depth = e->depth;
        tt_bound = e->bound;
        return true;
    }();
    // Table cut-off (never at PV nodes, whose line must be searched).
    if (!is_pv && tt_hit && tt_depth >= depth &&
        (tt_bound == BOUND_EXACT || (tt_bound == BOUND_LOWER && tt_score >= beta) ||
         (tt_bound == BOUND_UPPER && tt_score <= alpha)))
        return tt_score;

    // Tablebase cut-off: a won or lost result bounds the score, a draw ends the node.
    int wdl;
    if (!is_pv && tb_probe_search_wdl(pos, wdl)) {
        ++S.nodes;
        switch (wdl) {
        case -2:
            if (beta > -TB_WIN_SCORE) beta = -TB_WIN_SCORE;
            if (alpha >= -TB_WIN_SCORE) {
                tt_store(pos.key, -TB_WIN_SCORE, BOUND_UPPER, depth, NO_MOVE, ply);
                return -TB_WIN_SCORE;
            }
            break;
        case 2:
            if (alpha < TB_WIN_SCORE) alpha = TB_WIN_SCORE;
            if (beta <= TB_WIN_SCORE) {
                tt_store(pos.key, TB_WIN_SCORE, BOUND_LOWER, depth, NO_MOVE, ply);
                return TB_WIN_SCORE;
            }
            break;
        default:  // a draw, or a result the fifty-move rule spoils
            tt_store(pos.key, wdl, BOUND_EXACT, depth, NO_MOVE, ply);
            return wdl;
        }
    }

    const bool in_check = side_in_check(pos);
    int eval = NO_SCORE;
    bool improving = false;
    if (in_check) {
        ss->static_eval = NO_SCORE;
    } else {
        eval = evaluate(pos);
        ss->static_eval = eval;
        improving = ply >= 2 && (ss - 2)->static_eval != NO_SCORE && eval > (ss - 2)->static_eval;
    }

    if (!is_pv && !in_check) {
        // Reverse futility pruning.
        const int margin = (improving ? RFP_MARGIN_IMPROVING : RFP_MARGIN) * depth;
        if (depth <= RFP_MAX_DEPTH && eval - margin >= beta && eval < MATE_BOUND) return eval - margin;

        if (depth <= RAZOR_MAX_DEPTH) {
            // Razoring.
            if (eval + RAZOR_MARGIN <= alpha) return quiesce(pos, ss, alpha, beta, ply);
        } else {
            // Null-move pruning (not in pawn endings, where passing may be the best move).
            if (eval >= beta && has_non_pawn_material(pos)) {
                ss->current = NULL_MOVE;
                const int r = depth / NULL_MOVE_DEPTH_DIVISOR + NULL_MOVE_BASE_REDUCTION + (improving ? 1 : 0);
                make_null_move(pos);
                const int v = -search(pos, ss + 1, depth - r - 1, -beta, -beta + 1, false, ply + 1);
                unmake_null_move(pos);
                if (S.stop) return 0;
                if (v >= beta) return v >= MATE_BOUND ? beta : v;
            }
            // ProbCut: captures that do not lose material, each checked by
            // quiescence first and then by a reduced search.
            if (depth >= PROBCUT_MIN_DEPTH && eval >= beta) {
                const int pbeta = beta + PROBCUT_MARGIN;
                Move caps[MAX_MOVES];
                const int n = static_cast<int>(gen_captures(pos, caps) - caps);
                for (int i = 0; i < n; ++i) {
                    const Move m = caps[i];
                    if (see(pos, m) < 0) continue;
                    make_move(pos, m);
                    if (!mover_king_safe(pos)) {
                        unmake_move(pos, m);
                        continue;
                    }
                    int v = -quiesce(pos, ss + 1, -pbeta, -pbeta + 1, ply + 1);
                    if (v >= pbeta)
                        v = -search(pos, ss + 1, depth - PROBCUT_REDUCTION, -pbeta, -pbeta + 1, false, ply + 1);
                    unmake_move(pos, m);
                    if (S.stop) return 0;
                    if (v >= pbeta) return v;
                }
            }
        }
    }

    // Internal iterative reduction.
    if (tt_move == NO_MOVE && depth >= IIR_MIN_DEPTH) --depth;

    const Move prev = (ss - 1)->current;
    int prev_piece = NO_PIECE, prev_to = 0;
    if (prev != NO_MOVE && prev != NULL_MOVE) {
        prev_to = move_to(prev);
        prev_piece = pos.board[prev_to];
    }

    MovePicker mp;
    picker_init(mp, tt_move, ply, prev_piece, prev_to, in_check);
    bool skip_quiets = false;
    Move m = next_move(mp, pos, skip_quiets);
    if (m == NO_MOVE) return in_check ? ply - MATE_SCORE : 0;

    int best = -INF;
    Move best_move = NO_MOVE;
    int move_count = 0;
    bool legal_move_skipped = false;
    Move tried[MAX_MOVES];
    int tried_count = 0;
    // Pins and checks, found once, judge each move without making it.
    const KingSafety safety = king_safety(pos);

    for (; m != NO_MOVE; m = next_move(mp, pos, skip_quiets)) {
        // The move a singular search leaves out, and at the root the first
        // moves of the MultiPV lines already found.
        if (m == ss->excluded) {
            legal_move_skipped = true;
            continue;
        }
        if (ply == 0) {
            bool excluded = false;
            for (int i = 0; i < S.excluded_count && !excluded; ++i) excluded = S.excluded_moves[i] == m;
            if (excluded) {
                legal_move_skipped = true;
                continue;
            }
        }
        if (!leaves_king_safe(pos, safety, m)) continue;
        const bool quiet = is_quiet(m);

        if (!is_pv) {
            // Quiet moves after a futility or late-move cut.
            if (skip_quiets && !in_check && quiet) {
                legal_move_skipped = true;
                continue;
            }
            // SEE pruning of losing captures.
            if (is_capture(m) && depth <= SEE_PRUNE_MAX_DEPTH && see(pos, m) < -SEE_PRUNE_MARGIN * depth) {
                legal_move_skipped = true;
                continue;
            }
            if (!in_check && quiet) {
                // Futility pruning: this quiet move and the ones after it.
                if (depth <= FUTILITY_MAX_DEPTH) {
                    if (eval != NO_SCORE &&
                        eval + (improving ? FUTILITY_MARGIN_IMPROVING : FUTILITY_MARGIN) * depth <= alpha) {
                        skip_quiets = true;
                        legal_move_skipped = true;
                        continue;
                    }
                }
                // Late-move pruning.
                if (depth <= LMP_MAX_DEPTH && move_count >= lmp_table[improving][depth]) {
                    skip_quiets = true;
                    legal_move_skipped = true;
                    continue;
                }
            }
        }

        // Check extension, else singular extension of the table move.
        int extension = 0;
        if (in_check) {
            extension = 1;
        } else if (depth >= SINGULAR_MIN_DEPTH && m == tt_move && tt_hit &&
                   tt_depth >= depth - SINGULAR_TT_DEPTH_SLACK && tt_score != NO_SCORE &&
                   (tt_bound == BOUND_EXACT || tt_bound == BOUND_LOWER)) {
            const int s = tt_score - SINGULAR_MARGIN * depth;
            ss->excluded = m;
            const int v = search(pos, ss, depth / 2, s - 1, s, false, ply);
            ss->excluded = NO_MOVE;
            extension = v < s ? 1 : 0;
        }

        ss->current = m;
        const int moving_piece = pos.board[move_from(m)];
        const int side = pos.side;
        make_move(pos, m);
        tt_prefetch(pos.key);
        ++move_count;
        int new_depth = depth - 1 + extension;
        if (new_depth > MAX_PLY - 1) new_depth = MAX_PLY - 1;

        // Principal-variation search: the first move with the full window,
        // the others with a null window (late quiet ones reduced), searched
        // again at full depth, then with the full window, when they beat alpha.
        int v;
        if (move_count == 1) {
            v = -search(pos, ss + 1, new_depth, -beta, -alpha, is_pv, ply + 1);
        } else {
            // Late-move reduction: less at PV nodes, more when not improving, less for good history.
            int r = 0;
            if (!in_check && quiet && depth >= LMR_MIN_DEPTH && move_count >= LMR_MIN_MOVE) {
                int h = butterfly[side][move_from(m)][move_to(m)];
                if (prev_piece != NO_PIECE && moving_piece != EMPTY)
                    h += cont_history[prev_piece][prev_to][moving_piece][move_to(m)];
                r = lmr_table[depth][move_count < 256 ? move_count : 255] - (is_pv ? 1 : 0) + (improving ? 0 : 1) -
                    h / LMR_HISTORY_DIVISOR;
                if (r < 0) r = 0;
            }
            v = -search(pos, ss + 1, new_depth - r, -alpha - 1, -alpha, false, ply + 1);
            if (v > alpha && r > 0) v = -search(pos, ss + 1, new_depth, -alpha - 1, -alpha, false, ply + 1);
            if (v > alpha && v < beta) v = -search(pos, ss + 1, new_depth, -beta, -alpha, true, ply + 1);
        }
        unmake_move(pos, m);
        if (S.stop) return best_move ? best : 0;
        if (quiet) tried[tried_count++] = m;

        if (v > best) {
            best = v;
            best_move = m;
            set_pv(ss, m);
            // Replaying every new line costs a third of the search's speed;
            // the lines that reach the host all pass through PV nodes, and
            // print_info checks the root's line again.
            if (is_pv) check_pv_integrity(pos, ply, depth, m, (ss + 1)->pv, (ss + 1)->pv_len, ss->pv, ss->pv_len);
            if (v > alpha) alpha = v;
            if (v >= beta) {
                if (quiet) {
                    if (killers[ply][0] != m) {
                        killers[ply][1] = killers[ply][0];
                        killers[ply][0] = m;
                    }
                    update_histories(pos, m, tried, tried_count, depth, prev_piece, prev_to);
                    if (prev_piece != NO_PIECE) counter_moves[prev_piece][prev_to] = m;
                }
                break;
            }
        }
    }

    if (move_count == 0) {
        // Legal moves that were only pruned or excluded say nothing about
        // mate or stalemate: the node fails low instead.
        if (legal_move_skipped) return alpha;
        return in_check ? ply - MATE_SCORE : 0;
    }
    if (S.stop) return best;
    const std::uint8_t bound = best >= beta ? BOUND_LOWER : best > alpha_in ? BOUND_EXACT : BOUND_UPPER;
    tt_store(pos.key, best, bound, depth, best_move, ply);
    return best;
}

namespace {

void log_text(const char* text) { log_output_line(text); }

// Replays `pv` from `pos` and returns how many of its moves are legal in turn
// (every move made is unmade again before returning).
int legal_prefix(Position& pos, const Move* pv, int len) {
    int k = 0;
    while (k < len && move_is_usable(pos, pv[k])) {
        make_move(pos, pv[k]);
        if (!mover_king_safe(pos)) {
            unmake_move(pos, pv[k]);
            break;
        }
        ++k;
    }
    for (int i = k - 1; i >= 0; --i) unmake_move(pos, pv[i]);
    return k;
}

void append(char* buf, std::size_t size, std::size_t& len, const char* text) {
    const int n = std::snprintf(buf + len, size - len, "%s", text);
    if (n > 0) len = std::min(size - 1, len + static_cast<std::size_t>(n));
}

void append_moves(char* buf, std::size_t size, std::size_t& len, const Move* moves, int count) {
    for (int i = 0; i < count && len + 8 < size; ++i) {
        if (i > 0) append(buf, size, len, " ");
        append(buf, size, len, move_to_uci(moves[i]).c_str());
    }
}

void print_bestmove(Move m) {
    char text[64];
    std::snprintf(text, sizeof text, "bestmove %s", move_to_uci(m).c_str());
    std::printf("%s\n", text);
    std::fflush(stdout);
    log_text(text);
}

// A host that sent "go infinite" expects no answer before its "stop", even
// when the search has nothing left to do.
void wait_for_stop() {
    for (;;) {
        poll_input();
        if (S.stop || input_ended()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

bool check_pv_integrity(Position& pos, int ply, int depth, Move move, const Move* child_pv, int child_len,
                        const Move* new_pv, int new_len) {
    const int k = legal_prefix(pos, new_pv, new_len);
    if (k == new_len) return true;
    if (!S.pv_reported) {
        S.pv_reported = 1;
        S.pv_report_count = 1;
    } else {
        S.pv_report_count++;
    }
    if (S.pv_report_count > 5) return false;
    char buf[1024];
    std::size_t len = 0;
    char head[256];
    std::snprintf(head, sizeof head,
                  "[PV-CORRUPTION #%d] ply=%d depth=%d move_played=%s bad_idx=%d/%d bad_move=%s; new_pv=[",
                  S.pv_report_count, ply, depth, move_to_uci(move).c_str(), k, new_len,
                  move_to_uci(new_pv[k]).c_str());
    buf[0] = '\0';
    append(buf, sizeof buf, len, head);
    append_moves(buf, sizeof buf, len, new_pv, new_len);
    append(buf, sizeof buf, len, "] child_pv=[");
    append_moves(buf, sizeof buf, len, child_pv, child_len);
    append(buf, sizeof buf, len, "]");
    log_text(buf);
    return false;
}

ScoreText uci_score_text(int score) {
    ScoreText t;
    if (score >= MATE_BOUND)
        std::snprintf(t.text, sizeof t.text, "mate %d", (MATE_SCORE + 1 - score) / 2);
    else if (score <= -MATE_BOUND)
        std::snprintf(t.text, sizeof t.text, "mate %d", -((score + MATE_SCORE + 1) / 2));
    else
        std::snprintf(t.text, sizeof t.text, "cp %d", score);
    return t;
}

void print_info(Position& pos, int depth, int line, int score, const Move* pv, int pv_len) {
    const std::int64_t elapsed = elapsed_ms();
    const std::uint64_t nps = elapsed > 0 ? S.nodes * 1000 / static_cast<std::uint64_t>(elapsed) : 0;
    const int valid = legal_prefix(pos, pv, pv_len);
    if (valid < pv_len) {
        char msg[160];
        std::snprintf(msg, sizeof msg,
                      "[PV-INVALID] move %s at PV index %d/%d is illegal in current position; truncating PV here",
                      move_to_uci(pv[valid]).c_str(), valid, pv_len);
        log_text(msg);
    }
    char buf[2048];
    std::size_t len = 0;
    char part[160];
    buf[0] = '\0';
    std::snprintf(part, sizeof part, "info depth %d seldepth %d", depth, S.sel_depth);
    append(buf, sizeof buf, len, part);
    if (multi_pv > 1) {
        std::snprintf(part, sizeof part, " multipv %d", line + 1);
        append(buf, sizeof buf, len, part);
    }
    std::snprintf(part, sizeof part, " score %s", uci_score_text(score).c_str());
    append(buf, sizeof buf, len, part);
    std::snprintf(part, sizeof part, " nodes %llu nps %llu time %lld pv", static_cast<unsigned long long>(S.nodes),
                  static_cast<unsigned long long>(nps), static_cast<long long>(elapsed));
    append(buf, sizeof buf, len, part);
    for (int i = 0; i < valid && len + 8 < sizeof buf; ++i) {
        append(buf, sizeof buf, len, " ");
        append(buf, sizeof buf, len, move_to_uci(pv[i]).c_str());
    }
    std::printf("%s\n", buf);
    std::fflush(stdout);
    log_text(buf);
}

void search_root(Position& pos, const GoLimits& limits) {
    S.pv_reported = 0;
    S.nodes = 0;
    S.sel_depth = 0;
    S.stop = 0;
    S.best_move = NO_MOVE;
    S.start_ms = platform::now_ms();
    const TimeLimits t = compute_time_limits(limits, pos.side);
    S.soft_ms = t.soft_ms;
    S.hard_ms = t.hard_ms;
    S.node_limit = limits.nodes > 0 ? static_cast<std::uint64_t>(limits.nodes) : NO_NODE_LIMIT;
    stop_at_input_end = limits.infinite;

    tt_age++;
    age_ordering_tables();
    S.excluded_count = 0;
    S.prev_line_count = 0;
    if (syzygy_root_shortcut(pos, limits)) return;
    static StackEntry stack[MAX_PLY + 4];
    std::memset(stack, 0, sizeof stack);
    StackEntry* root = stack + STACK_OFFSET;

    // The search line needs an undo record per ply on top of the game's.
    if (pos.hist > UNDO_CAPACITY - 2 * MAX_PLY - 8) compact_undo(pos, UNDO_CAPACITY / 4);

    MoveList legal;
    gen_legal_moves(pos, legal);
    if (legal.count == 0) {
        if (limits.infinite) wait_for_stop();
        std::printf("bestmove 0000\n");
        std::fflush(stdout);
        return;
    }

    const int max_depth = limits.depth > 0 && limits.depth < MAX_PLY - 1 ? limits.depth : MAX_PLY - 1;
    const int lines = multi_pv < legal.count ? multi_pv : legal.count;
    std::memset(root_lines, 0, sizeof(RootLine) * static_cast<std::size_t>(lines));

    // Iterative deepening; at each depth, MultiPV line i is searched with the
    // first moves of lines 0 .. i-1 excluded at the root.
    for (int d = 1;; ++d) {
        if (S.stop) break;
        S.iteration = d;
        for (int i = 0; i < lines; ++i) {
            if (S.stop) break;
            S.excluded_count = i;
            for (int j = 0; j < i; ++j) S.excluded_moves[j] = root_lines[j].move;
            const int centre = d > 1 && i < S.prev_line_count ? root_lines[i].score : 0;
            int score;
            if (d < ASPIRATION_MIN_DEPTH) {
                score = search(pos, root, d, -INF, INF, true, 0);
            } else {
                // Aspiration window: widened on the side that failed, twice as far each time.
                int alpha = centre - ASPIRATION_WINDOW, beta = centre + ASPIRATION_WINDOW, delta = ASPIRATION_WINDOW;
                score = search(pos, root, d, alpha, beta, true, 0);
                while (!S.stop) {
                    if (score <= alpha) alpha -= delta;
                    else if (score >= beta) beta += delta;
                    else break;
                    delta *= 2;
                    if (alpha < -ASPIRATION_FULL_BOUND) alpha = -INF;
                    if (beta > ASPIRATION_FULL_BOUND) beta = INF;
                    score = search(pos, root, d, alpha, beta, true, 0);
                }
            }
            if (S.stop && d > 1) break;
            if (root->pv_len == 0) break;
            RootLine& rl = root_lines[i];
            rl.move = root->pv[0];
            rl.score = score;
            rl.pv_len = root->pv_len;
            std::memcpy(rl.pv, root->pv, sizeof(Move) * static_cast<std::size_t>(root->pv_len));
            print_info(pos, d, i, score, rl.pv, rl.pv_len);
        }
        S.excluded_count = 0;
        S.prev_line_count = lines;
        if (root_lines[0].pv_len == 0) break;
        S.best_move = root_lines[0].move;
        // No new iteration once the soft time limit has passed.
        if (elapsed_ms() >= S.soft_ms) break;
        poll_host();
        if (S.stop) break;
        if (d + 1 > max_depth) break;
    }
    if (limits.infinite) wait_for_stop();
    if (S.best_move == NO_MOVE) S.best_move = legal.moves[0];
    print_bestmove(S.best_move);
}
