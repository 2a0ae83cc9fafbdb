#pragma once
// Judges every solver move of a finished puzzle file again, with the engine
// searching deeper than when the set was made and clearing what it learnt
// before each move, so that every verdict is the one a fresh engine gives:
// each stored move must be the engine's best and its one answer by the
// maker's rules, and in a set of sacrifices the first move must give material
// up.
#include "engine_lines.h"

#include <QString>

struct CheckLimits {
    int depth = 22;
    int movetime_ms = 0;     // 0: no time cap
    bool sacrifices = false; // the first move must give material up
};

// Prints each flaw, a summary with the lowest and median depth reached, and
// the passing moves whose second line came closest to a rule; the number of
// flawed puzzles, or -1 when the file cannot be read as a puzzle set.
int check_set(const QString& path, EngineLines& engine, const CheckLimits& limits);
