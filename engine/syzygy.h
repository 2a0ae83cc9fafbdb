// Glue between the engine and the tablebase prober: the folder pairing check,
// the "SyzygyPath" option, the search's WDL probe and the root move.
#pragma once
#include <string>

#include "tb_format.h"
#include "types.h"

struct Position;

// The largest number of pieces among the loaded tables, 0 when none.
extern int tb_limit;

// True when every ".rtbw" in `folder` has its ".rtbz" partner and the reverse
// (also when the folder holds none or cannot be listed); otherwise false with
// `unpaired` = "NAME (missing PARTNER)".
bool syzygy_check_pairs(const std::string& folder, std::string& unpaired);

// The "SyzygyPath" option: pairs, loads and sets tb_limit, or reports the
// unpaired file on standard output.
void uci_set_syzygy_path(const std::string& value);
