// The standard test positions, written once for the tests and benchmarks of
// the engine, the rules library and the GUI: the start, the perft suite with
// its published leaf counts, and the published Polyglot key vectors.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace test_positions {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
constexpr const char* POSITION_3 = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
constexpr const char* POSITION_4 = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
constexpr const char* POSITION_5 = "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";
constexpr const char* POSITION_6 = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
// Position 6 as the engine's built-in perft suite carries it: a black pawn on
// a3 where the usual position has a white one.
constexpr const char* POSITION_6_BLACK_A3 =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/p1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

// A perft position with its leaf counts: nodes[d - 1] at depth d, 0 past the
// deepest count given.
struct PerftPosition {
    const char* name;
    const char* fen;
    std::uint64_t nodes[7];
};

constexpr PerftPosition PERFT_START = {"start", START, {20, 400, 8902, 197281, 4865609, 119060324}};
constexpr PerftPosition PERFT_KIWIPETE = {"kiwipete", KIWIPETE, {48, 2039, 97862, 4085603, 193690690}};
constexpr PerftPosition PERFT_POSITION_3 = {
    "position 3", POSITION_3, {14, 191, 2812, 43238, 674624, 11030083, 178633661}};
constexpr PerftPosition PERFT_POSITION_4 = {"position 4", POSITION_4, {6, 264, 9467, 422333, 15833292}};
constexpr PerftPosition PERFT_POSITION_5 = {"position 5", POSITION_5, {44, 1486, 62379, 2103487, 89941194}};
constexpr PerftPosition PERFT_POSITION_6 = {"position 6", POSITION_6, {46, 2079, 89890, 3894594, 164075551}};
constexpr PerftPosition PERFT_POSITION_6_BLACK_A3 = {
    "position 6, black pawn on a3", POSITION_6_BLACK_A3, {47, 2165, 95259, 4231416, 180719404}};

// The usual suite (the engine's built-in one, with its own position 6, stays
// in engine/perft.cpp).
constexpr PerftPosition PERFT_SUITE[] = {PERFT_START,      PERFT_KIWIPETE,   PERFT_POSITION_3,
                                         PERFT_POSITION_4, PERFT_POSITION_5, PERFT_POSITION_6};

// The published test vectors of the Polyglot key: the position after `moves`
// (UCI, separated by spaces) played from the start.
struct PolyglotKeyVector {
    const char* moves;
    std::uint64_t key;
};

constexpr PolyglotKeyVector POLYGLOT_KEYS[] = {
    {"", 0x463b96181691fc9cULL},
    {"e2e4", 0x823c9b50fd114196ULL},
    {"e2e4 d7d5", 0x0756b94461c50fb0ULL},
    {"e2e4 d7d5 e4e5", 0x662fafb965db29d4ULL},
    {"e2e4 d7d5 e4e5 f7f5", 0x22a48b5a8e47ff78ULL},
    {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652a607ca3f242c1ULL},
    {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00fdd303c946bdd9ULL},
    {"a2a4 b7b5 h2h4 b5b4 c2c4", 0x3c8123ea7b067637ULL},
    {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", 0x5c3f9b829b279560ULL},
};
constexpr std::uint64_t POLYGLOT_START_KEY = POLYGLOT_KEYS[0].key;
constexpr std::uint64_t POLYGLOT_AFTER_E4_KEY = POLYGLOT_KEYS[1].key;

// The moves of a space-separated move text, in order.
inline std::vector<std::string> split_moves(const char* moves) {
    std::vector<std::string> out;
    std::istringstream in(moves);
    for (std::string m; in >> m;) out.push_back(m);
    return out;
}

} // namespace test_positions
