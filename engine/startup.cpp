#include "startup.h"

#include "attacks.h"
#include "kpk.h"
#include "position.h"
#include "pst.h"
#include "search.h"

void init_engine_tables() {
    static const bool built = [] {
        init_attacks();
        init_zobrist();
        init_style_tables();
        init_lmr_table();
        kpk_init();
        return true;
    }();
    (void)built;
}
