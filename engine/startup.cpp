#include "startup.h"

#include "attacks.h"
#include "kpk.h"
#include "movepick.h"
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
        // Every search starts by halving the histories; written once here,
        // their pages are in memory before the first search rather than
        // faulted in on its clock.
        clear_ordering_tables();
        return true;
    }();
    (void)built;
}
