// Set-up shared by the search tests: the engine's start-up tables, a fresh
// table and histories, positions from FEN, and searches with their output.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>
#include "kpk.h"
#include "movepick.h"
#include "pst.h"
#include "position_helpers.h"
#include "search.h"
#include "tt.h"

inline void init_engine_tables() {
    static bool done = false;
    if (done) return;
    done = true;
    // Attacks and keys come from the test program's environment.
    init_style_tables();
    kpk_init();
    init_lmr_table();
}

inline void reset_search_memory(int hash_mb = 8) {
    if (!tt_table || tt_count * sizeof(TTEntry) != (std::size_t(hash_mb) << 20)) tt_resize(hash_mb);
    tt_clear();
    clear_ordering_tables();
}

// What a search printed.
struct SearchOutput {
    std::vector<std::string> info;  // the "info" lines in order
    std::string bestmove;           // the move of the "bestmove" line
    std::string last_score() const {
        if (info.empty()) return "";
        const std::string& l = info.back();
        const auto at = l.find(" score ");
        const auto end = l.find(" nodes ");
        return at == std::string::npos ? "" : l.substr(at + 7, end - at - 7);
    }
};

inline SearchOutput run_search(Position& pos, const GoLimits& limits) {
    testing::internal::CaptureStdout();
    search_root(pos, limits);
    const std::string out = testing::internal::GetCapturedStdout();
    SearchOutput r;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("info ", 0) == 0) r.info.push_back(line);
        if (line.rfind("bestmove ", 0) == 0) r.bestmove = line.substr(9);
    }
    return r;
}

inline SearchOutput search_depth(Position& pos, int depth) {
    GoLimits l;
    l.depth = depth;
    return run_search(pos, l);
}

// The same position with colours swapped and the board turned over.
inline std::string mirror_fen(const std::string& fen) {
    std::istringstream in(fen);
    std::string board, side, castle, ep, rest;
    in >> board >> side >> castle >> ep;
    std::getline(in, rest);
    std::vector<std::string> ranks;
    std::string r;
    for (char c : board) {
        if (c == '/') { ranks.push_back(r); r.clear(); } else r += c;
    }
    ranks.push_back(r);
    std::string out;
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) {
        if (!out.empty()) out += '/';
        for (char c : *it) out += std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
    }
    std::string cas;
    for (char c : castle) cas += c == '-' ? '-' : std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
    // Keep white's rights before black's, as FEN writes them.
    std::string w, b;
    for (char c : cas) (std::isupper(static_cast<unsigned char>(c)) ? w : b) += c;
    cas = cas == "-" ? "-" : w + b;
    if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
    return out + " " + (side == "w" ? "b" : "w") + " " + cas + " " + ep + rest;
}

inline std::string mirror_move(std::string m) {
    m[1] = char('1' + '8' - m[1]);
    m[3] = char('1' + '8' - m[3]);
    return m;
}
