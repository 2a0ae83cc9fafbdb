// Endgame knowledge for the evaluation: the scale factor that pulls drawish
// endings toward 0 and the special mating terms.
#pragma once
#include "types.h"

struct Position;

// Bonus for bringing the kings together, by their distance 0 ... 7.
extern const int KING_DISTANCE_BONUS[8];

// Scale out of 256 (256 = none) for an evaluation v seen from White's side.
int scale_factor(const Position& pos, int v);

// 0 for the known drawing set-ups of king, rook and pawn against king and
// rook, 256 otherwise; `strong` is the side with the pawn.
int krpkr_scale(const Position& pos, int strong);

// King, bishop and knight against king, and rook and pawn on the seventh
// against rook: a score from White's side, 0 when neither applies.
int eval_special_endgame(const Position& pos);
