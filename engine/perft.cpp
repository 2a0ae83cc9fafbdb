/*
 * Counts the leaves of the legal move tree so move generation can be checked against known totals.
 * perft filters pseudo-legal moves with leaves_king_safe against one KingSafety per node, and
 * makes and unmakes only the moves it descends into. perft_divide prints the same count split by
 * root move, and perft_suite runs perft over BUILTIN_POSITIONS.
 */
#include "perft.h"

#include <algorithm>
#include <cstdio>

#include "movegen.h"

// Each expected value is an exact leaf count at suite_depth; an entry passes only on an exact
// match.
const BuiltinPosition BUILTIN_POSITIONS[BUILTIN_POSITION_COUNT] = {
    {"startpos depth 5", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609ULL},
    {"kiwipete depth 5", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690ULL},
    {"pos3 depth 6", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6, 11030083ULL},
    {"pos4 depth 5", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, 15833292ULL},
    {"pos5 depth 5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5, 89941194ULL},
    {"pos6 depth 5", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/p1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5, 180719404ULL},
};

std::uint64_t perft(Position& pos, int depth) {
    if (depth == 0) return 1;
    Move moves[MAX_MOVES];
    const Move* end = gen_pseudo_legal(pos, moves);
    const KingSafety safety = king_safety(pos);
    std::uint64_t nodes = 0;
    if (depth == 1) {
        // Each legal move here is one leaf, so it is counted without being made.
        for (const Move* m = moves; m != end; ++m) nodes += leaves_king_safe(pos, safety, *m);
        return nodes;
    }
    for (const Move* m = moves; m != end; ++m) {
        if (!leaves_king_safe(pos, safety, *m)) continue;
        make_move(pos, *m);
        nodes += perft(pos, depth - 1);
        unmake_move(pos, *m);
    }
    return nodes;
}

void perft_divide(Position& pos, int depth) {
    // Every level makes one move, so depth is capped to the free undo entries. A depth of 0 or
    // less lists nothing and prints Total: 0.
    depth = std::min(depth, UNDO_CAPACITY - pos.hist);
    Move moves[MAX_MOVES];
    const Move* end = depth >= 1 ? gen_pseudo_legal(pos, moves) : moves;
    unsigned long long total = 0;
    for (const Move* m = moves; m != end; ++m) {
        // This uses the two-argument test, which needs no KingSafety for the root.
        if (!leaves_king_safe(pos, *m)) continue;
        make_move(pos, *m);
        const unsigned long long count = perft(pos, depth - 1);
        unmake_move(pos, *m);
        std::printf("%s: %llu\n", move_to_uci(*m).c_str(), count);
        total += count;
    }
    std::printf("Total: %llu\n", total);
    std::fflush(stdout);
}

int perft_suite() {
    std::printf("Running perft test suite (%d positions)...\n\n", BUILTIN_POSITION_COUNT);
    int passed = 0;
    // One Position is reused, and parse_fen overwrites it for each entry.
    static Position pos;
    for (const BuiltinPosition& p : BUILTIN_POSITIONS) {
        parse_fen(pos, p.fen);
        const unsigned long long got = perft(pos, p.suite_depth);
        const bool pass = got == p.expected;
        // A passing entry adds 1.
        passed += pass;
        std::printf("[%s] %s  got %llu  expected %llu\n", pass ? "PASS" : "FAIL", p.label, got,
                    static_cast<unsigned long long>(p.expected));
        std::fflush(stdout);
    }
    std::printf("\n%d/%d passed\n", passed, BUILTIN_POSITION_COUNT);
    std::fflush(stdout);
    return passed;
}
