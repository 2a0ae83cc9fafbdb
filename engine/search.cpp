#include "search.h"
#include <cstdio>

SearchState search_state;
int multi_pv = 1;

void search_root(Position&, const GoLimits&) {
    search_state.stop = 0;
    search_state.nodes = 0;
    search_state.best_move = NO_MOVE;
    std::printf("bestmove 0000\n");
    std::fflush(stdout);
}
