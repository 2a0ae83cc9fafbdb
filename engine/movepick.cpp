/*
 * Orders the moves of one search node and keeps what earlier searches learned about quiet moves.
 * picker_init sets a MovePicker's stage, and each next_move call advances it through the stages in
 * turn. Outside check the order is the table move, then captures with a non-negative exchange
 * score, then quiets scored from the butterfly, continuation, killer and counter-move tables, then
 * the losing captures. In check, one list of every pseudo-legal move is scored and drained
 * instead. update_histories writes cutoffs back into the global tables, age_ordering_tables halves
 * them and clear_ordering_tables zeroes them.
 */
#include "movepick.h"
#include <algorithm>
#include <cstring>
#include "attacks.h"
#include "position.h"

// Indexed by side to move, from-square and to-square, and shared by every node.
std::int32_t butterfly[2][64][64];
// Indexed by the previous move's piece and target, then this move's piece and target.
std::int32_t cont_history[12][64][12][64];
// Two per ply, read by score_quiet; this file only zeroes them.
Move killers[HISTORY_PLIES][2];
// Indexed by the previous move's piece and target; age_ordering_tables leaves these untouched.
Move counter_moves[12][64];

namespace {

// Indexed by piece type, which the piece code modulo 6 gives.
constexpr int SEE_VALUE[6] = {100, 300, 300, 500, 900, 20000};
// For equal history, the first killer ranks above the second, and both rank above the counter
// move.
constexpr int SCORE_KILLER_1 = 800000;
constexpr int SCORE_KILLER_2 = 700000;
constexpr int SCORE_COUNTER = 600000;
// Evasion bands, highest first: the table move, non-losing captures, quiet promotions, then losing
// captures near the bottom; each capture is offset by its exchange score.
constexpr int EVASION_TT = 2000000;
constexpr int EVASION_GOOD_CAPTURE = 1000000;
constexpr int EVASION_BAD_CAPTURE = -500000;
constexpr int EVASION_QUIET_PROMOTION = 900000;
constexpr int HISTORY_DIVISOR = 16384;

// Selects the best remaining entry and moves it to the cursor. Rotating the
// skipped entries along, rather than swapping, keeps equal scores in
// generation order.
Move take_best(MovePicker& mp, std::int32_t& score) {
    const int i = pick_best(mp.scores, mp.cursor, mp.count);
    const Move m = mp.moves[i];
    score = mp.scores[i];
    // For example, scores 5, 9, 5 from cursor 0 pick index 1; the first 5 slides to index 1,
    // giving 9, 5, 5 with the two fives still in their old order.
    for (int j = i; j > mp.cursor; --j) {
        mp.moves[j] = mp.moves[j - 1];
        mp.scores[j] = mp.scores[j - 1];
    }
    mp.moves[mp.cursor] = m;
    mp.scores[mp.cursor] = score;
    ++mp.cursor;
    return m;
}

// Writes the quiet moves and returns their count: pawn pushes, then KNIGHT through KING moves onto
// empty squares, then castling.
int gen_quiets(const Position& pos, Move* out) {
    const Bitboard empty = ~pos.all;
    Move* end = gen_pawn_moves(pos, out, empty, false);
    // The pawn generator adds push promotions and captures whatever the
    // mask; those belong to the capture stages.
    Move* keep = out;
    // The list is compacted in place; keep never passes p, so no unread move is overwritten.
    for (Move* p = out; p != end; ++p)
        if (!is_capture(*p) && !is_promotion(*p)) *keep++ = *p;
    end = keep;
    for (int type = KNIGHT; type <= KING; ++type) end = gen_piece_moves(pos, end, type, empty);
    end = gen_castling_moves(pos, end);
    return static_cast<int>(end - out);
}

// An entry grows less the nearer it gets to HISTORY_DIVISOR and stops there. For example, h 0 with
// bonus 16 becomes 16, and h 8192 with bonus 16 gains 16 - 8 = 8.
void update_entry(std::int32_t& h, int bonus) { h += bonus - bonus * h / HISTORY_DIVISOR; }
// This mirrors update_entry downward: at h -16384 the change is -b + b = 0.
void update_entry_malus(std::int32_t& h, int bonus) { h += -bonus - bonus * h / HISTORY_DIVISOR; }

}  // namespace

void clear_ordering_tables() {
    std::memset(butterfly, 0, sizeof butterfly);
    std::memset(cont_history, 0, sizeof cont_history);
    std::memset(killers, 0, sizeof killers);
    std::memset(counter_moves, 0, sizeof counter_moves);
}

// Integer halving also moves negative entries toward zero.
void age_ordering_tables() {
    for (auto& h : butterfly) for (auto& f : h) for (auto& v : f) v /= 2;
    // cont_history is walked as one flat array of its entries.
    std::int32_t* c = &cont_history[0][0][0][0];
    for (std::size_t i = 0; i < sizeof cont_history / sizeof *c; ++i) c[i] /= 2;
    std::memset(killers, 0, sizeof killers);
}

// Castling and en passant pass on the mover's piece alone. Other moves are judged only by what
// stands on the target square.
bool move_is_usable(const Position& pos, Move m) {
    if (m == NO_MOVE || m == NULL_MOVE) return false;
    const int from = move_from(m), to = move_to(m), kind = move_kind(m);
    const int piece = pos.board[from];
    if (piece == EMPTY || piece_color(piece) != pos.side) return false;
    if (kind == EP_CAPTURE || kind == KING_CASTLE || kind == QUEEN_CASTLE) return true;
    const int target = pos.board[to];
    if (is_capture(m)) return target != EMPTY && piece_color(target) != pos.side;
    return target == EMPTY;
}

// ply indexes killers in score_quiet, so it must stay below HISTORY_PLIES.
void picker_init(MovePicker& mp, Move tt_move, int ply, int prev_piece, int prev_to, bool in_check) {
    mp.stage = in_check ? STAGE_GEN_EVASIONS : STAGE_TT_MOVE;
    mp.tt_move = tt_move;
    mp.ply = ply;
    mp.prev_piece = prev_piece;
    mp.prev_to = prev_to;
    mp.count = mp.cursor = 0;
    mp.bad_count = mp.bad_cursor = 0;
}

int pick_best(const std::int32_t* scores, int start, int count) {
    int best = start;
    // The strict comparison keeps the earliest of equal scores. If start is at or past count,
    // start is returned.
    for (int i = start + 1; i < count; ++i)
        if (scores[i] > scores[best]) best = i;
    return best;
}

std::int32_t score_quiet(const Position& pos, Move m, int ply, int prev_piece, int prev_to) {
    const int from = move_from(m), to = move_to(m);
    const int piece = pos.board[from];
    std::int32_t s = butterfly[pos.side][from][to];
    if (prev_piece != NO_PIECE && piece != EMPTY) s += cont_history[prev_piece][prev_to][piece][to];
    // Killers are tested before the counter move, so a move that is both gets only the killer
    // bonus. For example, history 120 plus the first killer gives 800120.
    if (m == killers[ply][0]) return s + SCORE_KILLER_1;
    if (m == killers[ply][1]) return s + SCORE_KILLER_2;
    if (prev_piece != NO_PIECE && m == counter_moves[prev_piece][prev_to]) return s + SCORE_COUNTER;
    return s;
}

Move next_move(MovePicker& mp, const Position& pos, bool skip_quiets) {
    // Each case either returns a move or sets the next stage and loops, so one call passes through
    // empty stages until it finds a move or reaches STAGE_DONE.
    for (;;) {
        switch (mp.stage) {
        case STAGE_TT_MOVE:
            mp.stage = STAGE_GEN_CAPTURES;
            // The table move is tried before any generation. An unusable one is cleared so that no
            // generated move matches it and gets dropped.
            if (move_is_usable(pos, mp.tt_move)) return mp.tt_move;
            mp.tt_move = NO_MOVE;
            break;
        case STAGE_GEN_CAPTURES:
            mp.count = static_cast<int>(gen_captures(pos, mp.moves) - mp.moves);
            for (int i = 0; i < mp.count; ++i)
                mp.scores[i] = mp.moves[i] == mp.tt_move ? SCORE_TT_IN_LIST : see(pos, mp.moves[i]);
            mp.cursor = 0;
            mp.stage = STAGE_GOOD_CAPTURES;
            break;
        case STAGE_GOOD_CAPTURES:
            while (mp.cursor < mp.count) {
                std::int32_t score;
                const Move m = take_best(mp, score);
                if (score >= 0) return m;
                // take_best yields scores in descending order, so once one is negative, every
                // later capture is too, and bad fills in descending exchange order. The table-move
                // copy scores exactly SCORE_TT_IN_LIST and is dropped.
                if (score > SCORE_TT_IN_LIST) mp.bad[mp.bad_count++] = m;
            }
            mp.stage = STAGE_GEN_QUIETS;
            break;
        case STAGE_GEN_QUIETS:
            if (skip_quiets) {
                mp.stage = STAGE_BAD_CAPTURES;
                break;
            }
            mp.count = gen_quiets(pos, mp.moves);
            for (int i = 0; i < mp.count; ++i)
                mp.scores[i] = mp.moves[i] == mp.tt_move
                                   ? SCORE_TT_IN_LIST
                                   : score_quiet(pos, mp.moves[i], mp.ply, mp.prev_piece, mp.prev_to);
            mp.cursor = 0;
            mp.stage = STAGE_QUIETS;
            break;
        case STAGE_QUIETS:
            // skip_quiets is read on every call, so setting it partway through drops the quiets
            // still waiting.
            while (!skip_quiets && mp.cursor < mp.count) {
                std::int32_t score;
                const Move m = take_best(mp, score);
                if (score > SCORE_TT_IN_LIST) return m;
            }
            mp.stage = STAGE_BAD_CAPTURES;
            break;
        case STAGE_BAD_CAPTURES:
            if (mp.bad_cursor < mp.bad_count) return mp.bad[mp.bad_cursor++];
            mp.stage = STAGE_DONE;
            break;
        case STAGE_GEN_EVASIONS:
            // Illegal moves are left to the search's legality test. The table move is tried only
            // if it is generated.
            mp.count = static_cast<int>(gen_pseudo_legal(pos, mp.moves) - mp.moves);
            for (int i = 0; i < mp.count; ++i) {
                const Move m = mp.moves[i];
                if (m == mp.tt_move) {
                    mp.scores[i] = EVASION_TT;
                } else if (is_capture(m)) {
                    const int s = see(pos, m);
                    // For example, an exchange score of 300 gives 1000300, and -200 gives -500200.
                    mp.scores[i] = s >= 0 ? s + EVASION_GOOD_CAPTURE : s + EVASION_BAD_CAPTURE;
                } else if (is_promotion(m)) {
                    mp.scores[i] = EVASION_QUIET_PROMOTION;
                } else {
                    mp.scores[i] = score_quiet(pos, m, mp.ply, mp.prev_piece, mp.prev_to);
                }
            }
            mp.cursor = 0;
            mp.stage = STAGE_EVASIONS;
            break;
        case STAGE_EVASIONS:
            if (mp.cursor < mp.count) {
                std::int32_t score;
                return take_best(mp, score);
            }
            mp.stage = STAGE_DONE;
            break;
        default:
            // STAGE_DONE lands here, so further calls keep returning NO_MOVE.
            return NO_MOVE;
        }
    }
}

void update_histories(const Position& pos, Move best, const Move* tried, int tried_count, int depth, int prev_piece,
                      int prev_to) {
    // pos must still hold the node's position, because each mover is read from its from-square.
    // For example, depth 3 gives a bonus of 9.
    const int bonus = depth * depth;
    const int side = pos.side;
    update_entry(butterfly[side][move_from(best)][move_to(best)], bonus);
    for (int i = 0; i < tried_count; ++i)
        if (tried[i] != best) update_entry_malus(butterfly[side][move_from(tried[i])][move_to(tried[i])], bonus);
    if (prev_piece == NO_PIECE) return;
    auto cont = [&](Move m) -> std::int32_t* {
        const int piece = pos.board[move_from(m)];
        return piece == EMPTY ? nullptr : &cont_history[prev_piece][prev_to][piece][move_to(m)];
    };
    if (std::int32_t* h = cont(best)) update_entry(*h, bonus);
    for (int i = 0; i < tried_count; ++i)
        if (tried[i] != best)
            if (std::int32_t* h = cont(tried[i])) update_entry_malus(*h, bonus);
}

int see(const Position& pos, Move m) {
    const int from = move_from(m), to = move_to(m);
    int gain[40];
    // The en-passant target square is empty, so the pawn value is used.
    gain[0] = move_kind(m) == EP_CAPTURE ? SEE_VALUE[PAWN] : SEE_VALUE[pos.board[to] % 6];
    Bitboard occ = pos.all & ~square_bb(from);
    const Bitboard diag = pos.bb[make_piece(WHITE, BISHOP)] | pos.bb[make_piece(BLACK, BISHOP)] |
                          pos.bb[make_piece(WHITE, QUEEN)] | pos.bb[make_piece(BLACK, QUEEN)];
    const Bitboard orth = pos.bb[make_piece(WHITE, ROOK)] | pos.bb[make_piece(BLACK, ROOK)] |
                          pos.bb[make_piece(WHITE, QUEEN)] | pos.bb[make_piece(BLACK, QUEEN)];
    // Attackers of both colours are found from the target square: pawn_attacks[BLACK][to] covers
    // the white pawns that hit to.
    Bitboard attackers =
        (pawn_attacks[BLACK][to] & pos.bb[make_piece(WHITE, PAWN)]) |
        (pawn_attacks[WHITE][to] & pos.bb[make_piece(BLACK, PAWN)]) |
        (knight_attacks[to] & (pos.bb[make_piece(WHITE, KNIGHT)] | pos.bb[make_piece(BLACK, KNIGHT)])) |
        (king_attacks[to] & (pos.bb[make_piece(WHITE, KING)] | pos.bb[make_piece(BLACK, KING)])) |
        (bishop_attacks(to, occ) & diag) | (rook_attacks(to, occ) & orth);
    // This removes the first mover, since it has already captured.
    attackers &= occ;
    int next = pos.board[from] % 6;
    int side = pos.side ^ 1;
    int d = 0;
    for (;;) {
        // This is written before knowing a reply exists; it is unused when the loop breaks.
        gain[d + 1] = SEE_VALUE[next] - gain[d];
        int attacker_sq = -1, attacker_type = 0;
        // The least valuable attacker of the side to recapture is chosen.
        for (int type = PAWN; type <= KING; ++type) {
            const Bitboard b = attackers & pos.bb[make_piece(side, type)];
            if (b) {
                attacker_sq = lsb(b);
                attacker_type = type;
                break;
            }
        }
        // The cap keeps every write within gain's 40 entries; the highest index written is 39.
        if (attacker_sq < 0 || d + 2 >= 40) break;
        ++d;
        occ &= ~square_bb(attacker_sq);
        // Removing an attacker can uncover a slider behind it on the same line.
        attackers |= (bishop_attacks(to, occ) & diag) | (rook_attacks(to, occ) & orth);
        attackers &= occ;
        next = attacker_type;
        side ^= 1;
    }
    // For example, pawn takes a knight defended by a pawn: gain becomes 300, -200, and the fold
    // gives gain[0] = -max(-300, -200) = 200.
    for (int k = d; k >= 1; --k) gain[k - 1] = -std::max(-gain[k - 1], gain[k]);
    return gain[0];
}
