// The running material-and-square sum must equal a full recount after any
// sequence of moves, in either style, and unmaking must give it back.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "movegen.h"
#include "perft.h"
#include "position.h"
#include "pst.h"

namespace {

// Sums the table entry of every occupied square from scratch; this full recount is what the
// incrementally kept pos.psqt must equal after each move.
PackedScore recount(const Position& pos) {
    PackedScore sum = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (pos.board[sq] != EMPTY) sum += pst[pos.board[sq]][sq];
    return sum;
}

TEST(PsqtIncremental, RandomGamesFromThePerftPositionsKeepTheSum) {
    for (EvalStyle style : {EvalStyle::PESTO, EvalStyle::LINEAR}) {
        eval_style = style;
        init_style_tables();
        // The fixed seed replays the same random games on every run. Reseeding for each style
        // means both styles play the same games, because the legal move lists do not depend on the
        // style.
        std::mt19937 rng(12345);
        for (const BuiltinPosition& start : BUILTIN_POSITIONS) {
            for (int game = 0; game < 8; ++game) {
                Position pos;
                parse_fen(pos, start.fen);
                ASSERT_EQ(pos.psqt, recount(pos)) << start.fen;
                std::vector<Move> played;
                // sums[k] holds the running sum after k plies, so it works as a stack that mirrors
                // played.
                std::vector<PackedScore> sums{pos.psqt};
                for (int ply = 0; ply < 120; ++ply) {
                    MoveList list;
                    gen_legal_moves(pos, list);
                    if (list.count == 0) break;
                    const Move m = list.moves[rng() % list.count];
                    make_move(pos, m);
                    played.push_back(m);
                    sums.push_back(pos.psqt);
                    ASSERT_EQ(pos.psqt, recount(pos))
                        << start.fen << " after " << played.size() << " plies, last " << move_to_uci(m).c_str();
                }
                while (!played.empty()) {
                    unmake_move(pos, played.back());
                    played.pop_back();
                    // After a pop, the top of sums is the value from before the move just unmade.
                    // That is the exact value unmake_move must restore, not merely one that
                    // matches a recount.
                    sums.pop_back();
                    ASSERT_EQ(pos.psqt, sums.back()) << start.fen;
                }
            }
        }
    }
    // The global style is shared by the whole program, so it is put back to PESTO for the tests
    // that follow.
    eval_style = EvalStyle::PESTO;
    init_style_tables();
}
}  // namespace
