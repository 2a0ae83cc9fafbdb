// Positions for engine tests: set up from FEN, moves found by their UCI text.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "movegen.h"
#include "position.h"

inline Position position_from(const std::string& fen) {
    Position pos{};
    EXPECT_EQ(parse_fen(pos, fen), 1) << fen;
    return pos;
}

inline Move find_move(Position& pos, const std::string& uci) {
    MoveList list;
    gen_legal_moves(pos, list);
    for (int i = 0; i < list.count; ++i)
        if (move_to_uci(list.moves[i]).str() == uci) return list.moves[i];
    ADD_FAILURE() << "no legal move " << uci;
    return NO_MOVE;
}

inline void play(Position& pos, const std::vector<std::string>& moves) {
    for (const auto& m : moves) make_move(pos, find_move(pos, m));
}
