/*
 * Storage for the square table, all zero until it is filled.
 */
#include "pst.h"

PackedScore pst[12][64] = {};
