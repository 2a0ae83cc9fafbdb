// The static evaluation and its printed breakdown ("eval").
#pragma once
#include <string>

#include "types.h"

struct Position;

// Centipawns from the side to move's point of view.
int evaluate(const Position& pos);

// Game phase 0 ... 24 (knights and bishops 1, rooks 2, queens 4).
int game_phase(const Position& pos);

// The breakdown the "eval" command prints.
std::string eval_trace_text(const Position& pos);
void eval_trace(const Position& pos);
