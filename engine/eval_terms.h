// The positional terms of the evaluation. Every term is for one side, seen
// from that side, except eval_pawns, which is White's pawn structure minus
// Black's.
#pragma once
#include "types.h"

struct Position;

// Pawn structure, White minus Black, through the pawn cache.
PackedScore eval_pawns(const Position& pos);
PackedScore eval_mobility(const Position& pos, int side);
PackedScore eval_outposts(const Position& pos, int side);
PackedScore eval_rooks(const Position& pos, int side);
PackedScore eval_threats(const Position& pos, int side);
PackedScore eval_bishop_pair(const Position& pos, int side);
// End-game extras for the side's passed pawns: king distances, rooks behind,
// and a pawn the bare enemy king cannot catch.
PackedScore eval_passed_extras(const Position& pos, int side);
// Danger to the side's king, a middle-game penalty; 0 when it has no king.
int king_danger(const Position& pos, int side);

// The pawn structure without the cache.
PackedScore compute_pawns(const Position& pos);
