// The process-wide tables every engine run builds before its first command:
// attacks and magics, Zobrist keys, the style tables, the reduction table and
// the KPK bitbase, and the move-ordering histories cleared. Building them again
// does nothing.
#pragma once

void init_engine_tables();
