/*
 * Drives the search in-process and checks several behaviours. These are best moves and scores on
 * tactical positions and their colour-swapped mirrors, and repeatable node counts. They also cover
 * restoring the position after a search, node and depth limits, roots that are repeated or have no
 * moves, and quiescence bounds. The rest are the reduction table, MultiPV and info format, bench
 * totals and Syzygy probing. run_search captures stdout and splits it into info lines and the
 * bestmove. The fixture initialises tables once and clears the transposition and ordering tables
 * and multi_pv before each test, because these globals persist between tests.
 */
#include <cstring>
#include <regex>
#include "bench.h"
#include "common/standard_positions.h"
#include "eval.h"
#include "search_helpers.h"
#include "syzygy.h"
#include "tablebase_test_support.h"
#include "tb_registry.h"
#include <unistd.h>

namespace {

class Search : public ::testing::Test {
protected:
    void SetUp() override {
        init_engine_tables();
        reset_search_memory();
        multi_pv = 1;
    }
};

struct Tactic {
    const char* what;
    const char* fen;
    int depth;
    const char* best;
    const char* score;  // expected score text of the last info line, or "" for any winning score
};

// Each position is searched as given and with colours swapped.
const Tactic TACTICS[] = {
    {"back-rank mate in 1", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 4, "a1a8", "mate 1"},
    {"queen takes f7 mate in 1", "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 4, "h5f7",
     "mate 1"},
    {"mated in 1, only move", "7k/8/6KQ/8/8/8/8/8 b - - 0 1", 4, "h8g8", "mate -1"},
    {"mate in 2 with a knight sacrifice", "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 8,
     "d5f6", "mate 2"},
    {"mate in 3 against the king in the centre", "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 14,
     "f8c5", "mate 3"},
    {"knight fork wins the queen", "4k3/8/8/8/2q1N3/8/8/4K3 w - - 0 1", 5, "e4d6", ""},
    {"king takes the rook; the queen would stalemate", "k7/2r5/1K6/8/8/8/8/2Q5 w - - 0 1", 5, "b6c7", "mate 2"},
};

TEST_F(Search, FindsTheBestMoveForBothColours) {
    for (const Tactic& t : TACTICS) {
        for (bool mirrored : {false, true}) {
            // Memory is cleared before every search so that table entries from the previous
            // position cannot change this move or score.
            reset_search_memory();
            const std::string fen = mirrored ? mirror_fen(t.fen) : t.fen;
            Position pos = position_from(fen);
            const SearchOutput out = search_depth(pos, t.depth);
            // mirror_move turns rank r into 9 - r on both squares, so a1a8 becomes a8a1.
            const std::string best = mirrored ? mirror_move(t.best) : t.best;
            EXPECT_EQ(out.bestmove, best) << t.what << (mirrored ? " (colours swapped)" : "");
            // With an empty expected score, the other branch only requires the score text to begin
            // with "cp ".
            if (*t.score) EXPECT_EQ(out.last_score(), t.score) << t.what << (mirrored ? " (colours swapped)" : "");
            else EXPECT_EQ(out.last_score().rfind("cp ", 0), 0u) << t.what;
        }
    }
}

// Node counts are read from the global search_state after each run. They can only match if nothing
// carries over between searches once memory is reset.
TEST_F(Search, SameDepthGivesTheSameResultTwice) {
    std::uint64_t nodes[2];
    std::string best[2];
    for (int run = 0; run < 2; ++run) {
        reset_search_memory();
        Position pos = position_from(test_positions::KIWIPETE);
        best[run] = search_depth(pos, 6).bestmove;
        nodes[run] = search_state.nodes;
    }
    EXPECT_EQ(nodes[0], nodes[1]);
    EXPECT_EQ(best[0], best[1]);
}

TEST_F(Search, PositionIsRestoredAfterNormalAndStoppedSearches) {
    // Each limit starts from a fresh copy of the position; with 3000 nodes the search can be
    // stopped inside the tree.
    for (int node_limit : {0, 3000}) {
        Position pos = position_from(test_positions::POSITION_4);
        const Position before = pos;
        GoLimits l;
        l.depth = 5;
        l.nodes = node_limit;
        run_search(pos, l);
        EXPECT_EQ(pos.key, before.key);
        EXPECT_EQ(pos.hist, before.hist);
        EXPECT_EQ(0, std::memcmp(pos.board, before.board, sizeof pos.board));
    }
}

TEST_F(Search, NodeLimitIsHonoured) {
    Position pos = position_from(START_FEN);
    GoLimits l;
    l.nodes = 5000;
    const SearchOutput out = run_search(pos, l);
    // The node count may reach the limit but not pass it, and a real move must still be given.
    EXPECT_LE(search_state.nodes, 5000u);
    EXPECT_FALSE(out.bestmove.empty());
    EXPECT_NE(out.bestmove, "0000");
}

TEST_F(Search, DepthBeyondTheTablesIsClamped) {
    Position pos = position_from("8/8/8/8/8/2k5/8/K7 w - - 0 1");
    GoLimits l;
    l.depth = 200;
    l.nodes = 2000000;
    const SearchOutput out = run_search(pos, l);
    EXPECT_TRUE(out.bestmove == "a1a2" || out.bestmove == "a1b1") << out.bestmove;
    // Character 11 is the first one after "info depth ", and stoi stops at the following space.
    // The white king on a1 facing the king on c3 can only go to a2 or b1.
    for (const auto& line : out.info) EXPECT_LE(std::stoi(line.substr(11)), MAX_PLY - 1) << line;
}

TEST_F(Search, RepeatedRootPositionIsStillSearched) {
    Position pos = position_from(START_FEN);
    // Both knights go out and back, which repeats the start position at the root.
    play(pos, {"g1f3", "g8f6", "f3g1", "f6g8"});
    const SearchOutput out = search_depth(pos, 3);
    ASSERT_EQ(out.info.size(), 3u);
    EXPECT_NE(out.info.back().find(" pv " + out.bestmove), std::string::npos) << "the answer is the searched line";
}

TEST_F(Search, FiftyMoveRootIsStillSearched) {
    // The halfmove clock already stands at 100, yet the root must still give one info line for
    // each depth.
    Position pos = position_from("4k3/8/8/8/8/8/4P3/R3K3 w - - 100 80");
    const SearchOutput out = search_depth(pos, 2);
    EXPECT_EQ(out.info.size(), 2u);
}

TEST_F(Search, RootWithoutMovesAnswersNullMove) {
    // The first position is mate and the second stalemate. Neither root has a legal move, so no
    // info line is printed.
    for (const char* fen : {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        Position pos = position_from(fen);
        const SearchOutput out = search_depth(pos, 3);
        EXPECT_TRUE(out.info.empty()) << fen;
        EXPECT_EQ(out.bestmove, "0000") << fen;
    }
}

// Black is in check and its only legal move (Qxg7) loses the queen: pruning
// that move by its exchange value must not make the node claim a mate.
TEST_F(Search, PrunedEvasionsDoNotScoreAsMate) {
    Position pos = position_from("6qk/6Pp/4N3/8/8/8/8/6RK b - - 0 1");
    StackEntry stack[MAX_PLY + 4] = {};
    search_state = SearchState{};
    for (int depth = 1; depth <= 3; ++depth) {
        // This is a null window one point wide. Any result at or below -MATE_BOUND would be a
        // mated score.
        const int v = search(pos, stack + 3, depth, -200, -199, false, 1);
        EXPECT_GT(v, -MATE_BOUND) << "depth " << depth;
    }
}

// Taking the loose pawn beats the stand pat. Whether the stored bound is
// exact must depend on the window the caller gave: a line that beats the
// stand pat but not the caller's alpha is only an upper bound.
TEST_F(Search, QuiescenceStoresExactOnlyAboveTheCallersAlpha) {
    Position pos = position_from("4k3/pp4p1/8/3p4/8/8/PP4P1/3QK3 w - - 0 1");
    StackEntry stack[MAX_PLY + 4] = {};
    search_state = SearchState{};
    const int stand = evaluate(pos);
    const int value = quiescence_search(pos, stack + 3, -32000, 32000, 1);
    ASSERT_GT(value, stand) << "the capture must beat the stand pat";
    ASSERT_LE(value + 1, stand + 100 + 200) << "the capture must not be cut by the margin";
    // The three windows are each one or two points wide: one entirely above the value must store
    // an upper bound, one straddling it an exact bound, and one entirely below it a lower bound.
    // Each time the stored move must be the pawn capture d1d5.
    const struct { int alpha, beta; std::uint8_t bound; } cases[] = {
        {value + 1, value + 2, BOUND_UPPER},
        {value - 1, value + 1, BOUND_EXACT},
        {value - 2, value - 1, BOUND_LOWER},
    };
    for (const auto& c : cases) {
        tt_clear();
        quiescence_search(pos, stack + 3, c.alpha, c.beta, 1);
        const TTEntry* e = tt_probe(pos.key);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->bound, c.bound) << "window " << c.alpha - value << ".." << c.beta - value << " around the value";
        EXPECT_EQ(move_to_uci(e->move).str(), "d1d5");
    }
}

TEST(ReductionTable, SpotValues) {
    init_engine_tables();
    const struct { int depth, moves, value; } cases[] = {
        {1, 1, 0}, {3, 4, 1}, {8, 10, 2}, {10, 20, 3}, {20, 40, 5}, {127, 255, 12}, {0, 50, 0}, {50, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(lmr_table[c.depth][c.moves], c.value) << c.depth << "/" << c.moves;
}

TEST_F(Search, MultiPvLinesAreDistinct) {
    multi_pv = 3;
    Position pos = position_from(START_FEN);
    const SearchOutput out = search_depth(pos, 3);
    // Depths 1 to 3, each with three PVs, give nine lines grouped by depth in multipv order. The
    // four characters after " pv " are a line's first move.
    ASSERT_EQ(out.info.size(), 9u);
    for (int d = 0; d < 3; ++d) {
        std::vector<std::string> firsts;
        for (int i = 0; i < 3; ++i) {
            const std::string& l = out.info[std::size_t(d * 3 + i)];
            EXPECT_NE(l.find(" multipv " + std::to_string(i + 1) + " "), std::string::npos) << l;
            firsts.push_back(l.substr(l.find(" pv ") + 4, 4));
        }
        EXPECT_NE(firsts[0], firsts[1]);
        EXPECT_NE(firsts[1], firsts[2]);
        EXPECT_NE(firsts[0], firsts[2]);
    }
}

TEST_F(Search, MultiPvNeverExceedsTheLegalMoves) {
    multi_pv = 3;
    Position pos = position_from("8/8/8/8/8/2k5/8/K7 w - - 0 1");
    const SearchOutput out = search_depth(pos, 2);
    // The lone king has two legal moves, so asking for three lines gives two per depth: four over
    // depths 1 and 2.
    ASSERT_EQ(out.info.size(), 4u);
    EXPECT_NE(out.info[1].find(" multipv 2 "), std::string::npos);
    EXPECT_NE(out.info[0].substr(out.info[0].find(" pv ")), out.info[1].substr(out.info[1].find(" pv ")));
}

TEST_F(Search, InfoLineFormat) {
    Position pos = position_from(START_FEN);
    const SearchOutput out = search_depth(pos, 4);
    ASSERT_EQ(out.info.size(), 4u);
    const std::regex format(
        "^info depth \\d+ seldepth \\d+ score (cp|mate) -?\\d+ nodes \\d+ nps \\d+ time \\d+ pv( [a-h][1-8][a-h][1-8][nbrq]?)+$");
    for (std::size_t i = 0; i < out.info.size(); ++i) {
        EXPECT_TRUE(std::regex_match(out.info[i], format)) << out.info[i];
        // Line i must report depth i + 1, so each iteration prints exactly one line.
        EXPECT_EQ(out.info[i].rfind("info depth " + std::to_string(i + 1) + " ", 0), 0u) << out.info[i];
    }
    EXPECT_NE(out.info.back().find(" pv " + out.bestmove), std::string::npos);
}

}  // namespace

namespace {

TEST(Bench, NodeTotalIsTheSameOnEveryRun) {
    init_engine_tables();
    reset_search_memory();
    multi_pv = 1;
    testing::internal::CaptureStdout();
    const BenchResult first = run_bench(5);
    const BenchResult second = run_bench(5);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(first.nodes, second.nodes);
    EXPECT_GT(first.nodes, 0u);
    // The captured text must contain the summary block showing the same node total that run_bench
    // returned.
    EXPECT_NE(out.find("\n=== Bench ===\nDepth   : 5\nNodes   : " + std::to_string(first.nodes) + "\nTime    : "),
              std::string::npos);
    EXPECT_NE(out.find(" ms\nNPS     : "), std::string::npos);
}

}  // namespace

namespace {

// With the tables loaded, positions inside the tree that they cover are
// scored from them (taking the rook reaches a won four-piece ending), and a
// tablebase root is answered from the tables at once.
TEST(SearchWithTablebases, TreeProbesAndRootShortcut) {
    const std::string folder = tablebase_folder();
    ASSERT_TRUE(tablebases_present()) << "no Syzygy tables in " << folder;
    init_engine_tables();
    reset_search_memory();
    multi_pv = 1;
    uci_set_syzygy_path(folder);
    // The first position has five pieces, so it is searched, and the tables are reached only after
    // a piece takes the rook on d2.
    ASSERT_EQ(tb_limit, 4);
    Position pos = position_from("4k3/8/8/8/8/8/P2r4/3QK3 w - - 0 1");
    const SearchOutput tree = search_depth(pos, 6);
    EXPECT_EQ(tree.bestmove.substr(2), "d2") << tree.bestmove;
    EXPECT_GT(tree.info.size(), 1u) << "five pieces are searched";
    // Without the rook only four pieces remain. The answer must come after a single info line
    // reporting one table hit.
    Position root = position_from("4k3/8/8/8/8/8/P7/3QK3 w - - 0 1");
    const SearchOutput shortcut = search_depth(root, 6);
    ASSERT_EQ(shortcut.info.size(), 1u);
    EXPECT_NE(shortcut.info[0].find(" tbhits 1 pv " + shortcut.bestmove), std::string::npos) << shortcut.info[0];
    // Unloading the tables and zeroing tb_limit keeps later tests in the same program from probing
    // them.
    syzygy_init("");
    tb_limit = 0;
}

}  // namespace
