#include <cstdio>
#include <cstring>

#include "attacks.h"
#include "kpk.h"
#include "perft.h"
#include "position.h"
#include "pst.h"

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    init_attacks();
    init_zobrist();
    init_style_tables();
    kpk_init();
    if (argc > 1 && std::strcmp(argv[1], "perfttest") == 0) perft_suite();
    return 0;
}
