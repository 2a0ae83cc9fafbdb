/*
 * Computes the static evaluation. Dead-draw material returns 0, and light endings with rooks or
 * queens against a lone king get a mop-up score. Otherwise the packed middlegame/endgame terms are
 * summed from White's side, blended by game phase and given the special-ending score and the
 * tempo. The result is then scaled toward a draw and turned to the side to move's view.
 * find_attacks runs once per evaluation and its result is shared by the mobility, outpost, threat
 * and king-danger terms.
 */
#include "eval.h"

#include <cstdio>

#include "endgame.h"
#include "eval_common.h"
#include "eval_terms.h"

using namespace evalc;

namespace {
constexpr int TEMPO = 20;
constexpr int MAX_PHASE = 24;
constexpr int MOP_UP_BASE = 10000, MOP_UP_QUEEN = 936, MOP_UP_ROOK = 512;

// Pushes a lone king to the edge; rank 8 first.
const int MOP_UP_EDGE[64] = {
    100, 90, 80, 70, 70, 80, 90, 100,
    90,  70, 60, 50, 50, 60, 70, 90,
    80,  60, 40, 30, 30, 40, 60, 80,
    70,  50, 30, 20, 20, 30, 50, 70,
    70,  50, 30, 20, 20, 30, 50, 70,
    80,  60, 40, 30, 30, 40, 60, 80,
    90,  70, 60, 50, 50, 60, 70, 90,
    100, 90, 80, 70, 70, 80, 90, 100,
};

// No pawns, rooks or queens, and the minor pieces cannot force mate.
bool cannot_win(const Position& pos) {
    // Any pawn, rook or queen on either side can still mate, so the draw tests below only ever see
    // kings and minor pieces.
    for (int c = WHITE; c <= BLACK; ++c)
        if (pieces(pos, c, PAWN) | pieces(pos, c, ROOK) | pieces(pos, c, QUEEN)) return false;
    const int nw = minors(pos, WHITE), nb = minors(pos, BLACK);
    // At most one minor piece against a bare king, which includes kings alone.
    if ((nw <= 1 && nb == 0) || (nb <= 1 && nw == 0)) return true;
    for (int c = WHITE; c <= BLACK; ++c)
        if (count(pos, c, KNIGHT) == 2 && count(pos, c, BISHOP) == 0 && minors(pos, c ^ 1) == 0) return true;
    if (nw == 1 && nb == 1 && count(pos, WHITE, BISHOP) == 1 && count(pos, BLACK, BISHOP) == 1)
        return square_color(lsb(pieces(pos, WHITE, BISHOP))) == square_color(lsb(pieces(pos, BLACK, BISHOP)));
    return false;
}

// Rooks or queens against a lone king: a score from White's side, 0 when it
// does not apply.
int mop_up(const Position& pos) {
    if (!has_king(pos, WHITE) || !has_king(pos, BLACK)) return 0;
    for (int strong = WHITE; strong <= BLACK; ++strong) {
        const int weak = strong ^ 1;
        if (pieces(pos, strong, PAWN) | pieces(pos, strong, KNIGHT) | pieces(pos, strong, BISHOP)) continue;
        const int queens = count(pos, strong, QUEEN), rooks = count(pos, strong, ROOK);
        if (queens + rooks == 0 || !bare(pos, weak)) continue;
        const int bare_king = king_square(pos, weak);
        // bare_king ^ 56 converts the square to the table's rank-8-first order. Example: one
        // queen, bare king on a1 (edge value 100) and kings two apart (100) give 10000 + 936 + 100
        // + 100 = 11136.
        const int m = MOP_UP_BASE + MOP_UP_QUEEN * queens + MOP_UP_ROOK * rooks + MOP_UP_EDGE[bare_king ^ 56] +
                      KING_DISTANCE_BONUS[distance(bare_king, king_square(pos, strong))];
        return strong == WHITE ? m : -m;
    }
    return 0;
}

int from_side_to_move(const Position& pos, int v) { return pos.side == WHITE ? v : -v; }
}  // namespace

int game_phase(const Position& pos) {
    int phase = 0;
    for (int c = WHITE; c <= BLACK; ++c)
        phase += minors(pos, c) + 2 * count(pos, c, ROOK) + 4 * count(pos, c, QUEEN);
    // The starting position gives 2 * (4 + 2 * 2 + 4) = 24; extra promoted pieces are capped at
    // that value.
    return phase < MAX_PHASE ? phase : MAX_PHASE;
}

int evaluate(const Position& pos) {
    if (cannot_win(pos)) return 0;
    const int phase = game_phase(pos);
    // Mop-up is tried only with little material left, and when it applies its score replaces every
    // other term.
    if (phase < 8) {
        const int m = mop_up(pos);
        if (m != 0) return from_side_to_move(pos, m);
    }

    const EvalAttacks a = find_attacks(pos);
    const PawnInfo& pawns = pawn_info(pos);
    PackedScore s = pos.psqt + pawns.score;
    s += eval_mobility(pos, WHITE, a) - eval_mobility(pos, BLACK, a);
    s += eval_outposts(pos, WHITE, a, pawns) - eval_outposts(pos, BLACK, a, pawns);
    s += eval_bishop_pair(pos, WHITE) - eval_bishop_pair(pos, BLACK);
    s += eval_rooks(pos, WHITE) - eval_rooks(pos, BLACK);
    s += eval_threats(pos, WHITE, a) - eval_threats(pos, BLACK, a);
    // King danger enters only the middlegame half, as Black's danger minus White's.
    s += make_score(king_danger(pos, BLACK, a) - king_danger(pos, WHITE, a), 0);
    s += eval_passed_extras(pos, WHITE, pawns) - eval_passed_extras(pos, BLACK, pawns);

    const int special = eval_special_endgame(pos);
    // Phase 24 is pure middlegame and 0 pure endgame. For example, MG 100 and EG 40 at phase 12
    // give (1200 + 480) / 24 = 70.
    const int blended = (mg_value(s) * phase + eg_value(s) * (MAX_PHASE - phase)) / MAX_PHASE;
    int v = blended + special + (pos.side == WHITE ? TEMPO : -TEMPO);
    // The scale sees the White-side value with the tempo included, so the tempo is scaled too; for
    // example v = 300 with f = 64 gives 75.
    const int f = scale_factor(pos, v);
    if (f != 256) v = f * v / 256;
    return from_side_to_move(pos, v);
}

std::string eval_trace_text(const Position& pos) {
    std::string out;
    char line[128];
    // A negative return from snprintf appends nothing.
    auto emit = [&](int n) { out.append(line, n > 0 ? static_cast<size_t>(n) : 0); };
    auto halves = [&](const char* name, PackedScore v) {
        emit(std::snprintf(line, sizeof line, "%-16s  MG: %+5d  EG: %+5d\n", name, mg_value(v), eg_value(v)));
    };
    out += "=== Evaluation Trace ===\n";
    emit(std::snprintf(line, sizeof line, "Phase: %d/%d\n", game_phase(pos), MAX_PHASE));
    halves("Material+PST", pos.psqt);
    halves("Pawns", eval_pawns(pos));
    halves("Mobility", eval_mobility(pos, WHITE) - eval_mobility(pos, BLACK));
    halves("RooksW", eval_rooks(pos, WHITE));
    halves("RooksB", -eval_rooks(pos, BLACK));
    halves("Threats", eval_threats(pos, WHITE) - eval_threats(pos, BLACK));
    const int pair = mg_value(eval_bishop_pair(pos, WHITE)) - mg_value(eval_bishop_pair(pos, BLACK));
    emit(std::snprintf(line, sizeof line, "%-16s  %+5d\n", "BishopPair", pair));
    const int kw = king_danger(pos, WHITE), kb = king_danger(pos, BLACK);
    emit(std::snprintf(line, sizeof line, "%-16s  W: %d  B: %d  net: %+d\n", "KingSafety", kw, kb, kb - kw));
    out += "---\n";
    // The total comes from evaluate, so it includes outposts, passed-pawn extras, the endgame
    // terms and the scaling, none of which the lines above show.
    emit(std::snprintf(line, sizeof line, "Total (side-to-move): %+d cp\n", evaluate(pos)));
    return out;
}

void eval_trace(const Position& pos) {
    const std::string text = eval_trace_text(pos);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
