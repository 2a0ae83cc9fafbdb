// The material-plus-square table of the current evaluation style.
// Position keeps the running sum of pst[piece][square] over its pieces.
#pragma once
#include "types.h"

extern PackedScore pst[12][64];

// Which square tables build pst: PeSTO's published ones (the default) or the
// smoother "Linear" set.
enum class EvalStyle : int { PESTO = 0, LINEAR = 1 };
extern EvalStyle eval_style;

// The value of the "Style" option: Linear when the text begins with "Linear",
// PeSTO for anything else.
EvalStyle style_from_option(const char* value);

// Rebuilds pst for eval_style. Positions already set up keep their old sum
// until they are set up again.
void init_style_tables();

// The source tables, laid out as published: rank 8 first, files a to h, seen
// from White's side, so a White piece on square sq reads entry sq ^ 56.
namespace style_tables {
extern const int MATERIAL_MG[6];
extern const int MATERIAL_EG[6];
extern const int PESTO_MG[6][64];      // pawn ... king
extern const int PESTO_EG[5][64];      // pawn ... queen, queen row 8 as published
extern const int PESTO_QUEEN_EG_RANK8[8];  // the queen end-game row this engine uses instead
extern const PackedScore LINEAR_PAWN[64];
extern const PackedScore LINEAR_KNIGHT[64];
extern const PackedScore LINEAR_BISHOP[64];
extern const PackedScore LINEAR_QUEEN[64];
extern const int KING_EG[64];          // end-game king table of both styles
}  // namespace style_tables
