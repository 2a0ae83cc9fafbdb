/*
 * Sets up the engine, then runs a fixed-depth bench from the start position, the perft suite or
 * the UCI loop, chosen by the first command-line argument, and frees the hash table before
 * exiting.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "perft.h"
#include "platform.h"
#include "position.h"
#include "search.h"
#include "startup.h"
#include "tt.h"
#include "uci.h"

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    platform::ignore_broken_pipe();
    init_engine_tables();
    tt_resize(256);

    if (argc > 1 && std::strcmp(argv[1], "bench") == 0) {
        const int depth = argc > 2 ? read_number(argv[2]) : 10;
        static Position pos;
        parse_fen(pos, START_FEN);
        uci_dispatch("bench " + std::to_string(depth), pos);
    } else if (argc > 1 && std::strcmp(argv[1], "perfttest") == 0) {
        perft_suite();
    } else {
        uci_loop();
    }
    tt_free();
    return 0;
}
