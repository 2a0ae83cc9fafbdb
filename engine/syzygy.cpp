/*
 * Connects the engine's board to the tablebase prober. The "SyzygyPath" option checks that each
 * ".rtbw" file has its ".rtbz" partner and the reverse, then loads the tables and sets tb_limit;
 * while tb_limit is 0 the search probe and the root shortcut both decline. The search asks for
 * win/draw/loss only at zeroing, castling-free positions. The root asks for the DTZ move, maps it
 * onto a legal engine move, and scores it on the search's scale for the shortcut's "info" line.
 */
#include "syzygy.h"

#include <cstdio>

#include "movegen.h"
#include "platform_files.h"
#include "position.h"
#include "search.h"
#include "tb_probe.h"
#include "tb_registry.h"

// Stays 0 until a folder passes the pairing check and loads; a failed check resets it to 0.
int tb_limit = 0;

namespace {

bool ends_with(const std::string& s, const char* suffix) {
    const std::string tail(suffix);
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Looks for a file of kind `suffix` whose partner (last letter `partner_letter`) is missing.
bool find_unpaired(const std::string& folder, const std::vector<std::string>& names, const char* suffix,
                   char partner_letter, std::string& unpaired) {
    for (const std::string& name : names) {
        // The partner name swaps only the last letter, so "KQvK.rtbw" is paired with "KQvK.rtbz".
        if (!ends_with(name, suffix) || name.size() < 6) continue;
        if (platform::path_kind(folder + "/" + name) == platform::PathKind::Directory) continue;
        std::string partner = name;
        partner.back() = partner_letter;
        const platform::PathKind kind = platform::path_kind(folder + "/" + partner);
        // A partner that exists only as a directory counts as missing.
        if (kind == platform::PathKind::Missing || kind == platform::PathKind::Directory) {
            unpaired = name + " (missing " + partner + ")";
            if (unpaired.size() > 511) unpaired.resize(511);
            return true;
        }
    }
    return false;
}

// Ranks 1 and 8; a pawn there makes the board one no table holds.
constexpr Bitboard EDGE_RANKS = 0xFF000000000000FFull;

// The square a double push passed over, where the side to move may take en
// passant: the pushed pawn in front of it, the two squares it crossed empty.
bool plausible_ep(const Position& pos) {
    const int ep = pos.ep;
    if (ep < 0 || ep >= 64) return false;
    const bool white = pos.side == WHITE;
    // With White to move, the square must be on the sixth rank. For example, ep 44 needs a black
    // pawn on 36 and squares 44 and 52 empty.
    if ((ep >> 3) != (white ? 5 : 2)) return false;
    const int pawn = white ? ep - 8 : ep + 8, start = white ? ep + 8 : ep - 8;
    return pos.board[ep] == EMPTY && pos.board[start] == EMPTY &&
           pos.board[pawn] == make_piece(white ? BLACK : WHITE, PAWN);
}

// True when m, legal in pos, leaves the opponent checkmated.
bool gives_mate(Position& pos, Move m) {
    make_move(pos, m);
    MoveList replies;
    gen_legal_moves(pos, replies);
    const Bitboard king = pos.bb[make_piece(pos.side, KING)];
    // Checking that the king exists keeps lsb off an empty bitboard. After make_move, pos.side is
    // the mated side.
    const bool mate = replies.count == 0 && king && is_square_attacked(lsb(king), pos.side ^ 1, pos.all, pos);
    unmake_move(pos, m);
    return mate;
}

}  // namespace

bool tb_position_from(const Position& pos, TbPosition& tb, bool real_rule50) {
    tb.white = pos.occ[WHITE];
    tb.black = pos.occ[BLACK];
    const Bitboard* w = pos.bb;
    const Bitboard* b = pos.bb + 6;
    tb.kings = w[KING] | b[KING];
    tb.queens = w[QUEEN] | b[QUEEN];
    tb.rooks = w[ROOK] | b[ROOK];
    tb.bishops = w[BISHOP] | b[BISHOP];
    tb.knights = w[KNIGHT] | b[KNIGHT];
    tb.pawns = w[PAWN] | b[PAWN];
    // The clock is cut to its low 8 bits; the search passes false, so it probes with 0.
    tb.rule50 = real_rule50 ? static_cast<std::uint8_t>(pos.halfmove & 0xFF) : 0;
    tb.ep = plausible_ep(pos) ? static_cast<std::uint8_t>(pos.ep) : 0;
    tb.turn = pos.side == WHITE;
    // Exactly one king a side is required, not merely at least one.
    return popcount(w[KING]) == 1 && popcount(b[KING]) == 1 && !(tb.pawns & EDGE_RANKS);
}

bool tb_probe_search_wdl(const Position& pos, int& wdl) {
    // A zero halfmove clock lets the search probe with rule50 0.
    if (tb_limit <= 0 || pos.castle || pos.halfmove != 0 || popcount(pos.all) > tb_limit) return false;
    TbPosition tb;
    if (!tb_position_from(pos, tb, false)) return false;
    int success;
    wdl = syzygy_probe_wdl(tb, success);
    // A reply outside -2..2 is treated as no answer.
    return success != 0 && wdl >= -2 && wdl <= 2;
}

Move tb_move_to_engine(Position& pos, TbMove tb_move) {
    const int from = tb_move_from(tb_move), to = tb_move_to(tb_move), promotion = tb_move_promotes(tb_move);
    // Engine promotion kinds name knight, bishop, rook, queen in their low bits.
    int promoted = 3;
    if (promotion == TB_PROMOTE_ROOK) promoted = 2;
    if (promotion == TB_PROMOTE_BISHOP) promoted = 1;
    if (promotion == TB_PROMOTE_KNIGHT) promoted = 0;
    MoveList list;
    gen_legal_moves(pos, list);
    for (int i = 0; i < list.count; ++i) {
        const Move m = list.moves[i];
        if (move_from(m) != from || move_to(m) != to) continue;
        // A plain tablebase move must not match any of the four promotions sharing its squares.
        if (promotion ? is_promotion(m) && (move_kind(m) & 3) == promoted : !is_promotion(m)) return m;
    }
    return NO_MOVE;
}

bool syzygy_root_move(Position& pos, Move& move, int* score) {
    move = NO_MOVE;
    TbPosition tb;
    // The real clock is passed because the DTZ answer depends on it.
    if (!tb_position_from(pos, tb, true) || !tb_position_valid(tb)) return false;
    int dtz = 0;
    const TbMove answer = syzygy_probe_root(tb, &dtz);
    if (answer == TB_RESULT_FAILED) return false;
    // Returns true with move still NO_MOVE, which the shortcut treats as declining.
    if (answer == TB_RESULT_CHECKMATE || answer == TB_RESULT_STALEMATE) return true;
    // A move the board does not know would be printed as an illegal
    // "bestmove"; leave such a root to the search instead.
    move = tb_move_to_engine(pos, answer);
    if (move == NO_MOVE) return false;
    if (score) *score = tb_root_score(pos, move, dtz);
    return true;
}

int tb_root_score(Position& pos, Move move, int dtz) {
    // MATE_SCORE - 1 prints as "mate 1".
    if (dtz > 0 && gives_mate(pos, move)) return MATE_SCORE - 1;
    // The zeroing move must come before the clock reaches 100 plies.
    const int plies_left = 100 - pos.halfmove;
    if (dtz > 0 && dtz <= plies_left) return TB_WIN_SCORE;
    if (dtz < 0 && -dtz <= plies_left) return -TB_WIN_SCORE;
    return 0;
}

bool syzygy_root_shortcut(Position& pos, const GoLimits& limits) {
    if (limits.infinite || tb_limit <= 0 || pos.castle || popcount(pos.all) > tb_limit) return false;
    Move move;
    int score = 0;
    // A checkmate or stalemate root returns NO_MOVE, so the full search handles it.
    if (!syzygy_root_move(pos, move, &score) || move == NO_MOVE) return false;
    search_state.best_move = move;
    const MoveText text = move_to_uci(move);
    std::printf("info depth 1 seldepth 1 score %s nodes 1 tbhits 1 pv %s\nbestmove %s\n",
                uci_score_text(score).c_str(), text.c_str(), text.c_str());
    std::fflush(stdout);
    return true;
}

bool syzygy_check_pairs(const std::string& folder, std::string& unpaired) {
    const std::vector<std::string> names = platform::list_directory(folder);
    // Files are checked ".rtbw" first, so a missing ".rtbz" is the one reported.
    return !find_unpaired(folder, names, ".rtbw", 'z', unpaired) &&
           !find_unpaired(folder, names, ".rtbz", 'w', unpaired);
}

void uci_set_syzygy_path(const std::string& value) {
    // An empty value, or one starting "<empty>", keeps the current tables and tb_limit.
    if (value.empty() || value.compare(0, 7, "<empty>") == 0) return;
    std::string unpaired;
    if (!syzygy_check_pairs(value, unpaired)) {
        std::printf("info string Syzygy disabled: unpaired tablebase file %s in %s\n", unpaired.c_str(),
                    value.c_str());
        std::fflush(stdout);
        tb_limit = 0;
        return;
    }
    syzygy_init(value);
    // tb_largest is read after syzygy_init, so it covers the tables just loaded.
    tb_limit = tb_largest;
}
