// The material-plus-square table of the current evaluation style.
// Position keeps the running sum of pst[piece][square] over its pieces.
#pragma once
#include "types.h"

extern PackedScore pst[12][64];
