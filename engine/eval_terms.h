// The positional terms of the evaluation. Every term is for one side, seen
// from that side, except eval_pawns, which is White's pawn structure minus
// Black's.
#pragma once
#include <cstdint>

#include "types.h"

struct Position;

// What several terms read of one side, found once per evaluation: the
// attacks of each knight, bishop, rook and queen (by type, each type's
// pieces lowest square first) and the squares its pawns attack.
struct SideAttacks {
    int begin[QUEEN + 2];  // the pieces of type t are entries begin[t] ... begin[t + 1] - 1
    std::uint8_t square[64];
    Bitboard attacks[64];
    Bitboard by_type[QUEEN + 1];  // all squares the side's pieces of a type attack
    Bitboard pawn_attacks;
};
struct EvalAttacks {
    SideAttacks side[2];
};
EvalAttacks find_attacks(const Position& pos);

// Pawn structure, White minus Black, through the pawn cache.
PackedScore eval_pawns(const Position& pos);
PackedScore eval_mobility(const Position& pos, int side, const EvalAttacks& attacks);
PackedScore eval_outposts(const Position& pos, int side, const EvalAttacks& attacks);
PackedScore eval_rooks(const Position& pos, int side);
PackedScore eval_threats(const Position& pos, int side, const EvalAttacks& attacks);
PackedScore eval_bishop_pair(const Position& pos, int side);
// End-game extras for the side's passed pawns: king distances, rooks behind,
// and a pawn the bare enemy king cannot catch.
PackedScore eval_passed_extras(const Position& pos, int side);
// Danger to the side's king, a middle-game penalty; 0 when it has no king.
int king_danger(const Position& pos, int side, const EvalAttacks& attacks);

// The same terms, finding the attacks themselves (for the trace and tests).
PackedScore eval_mobility(const Position& pos, int side);
PackedScore eval_outposts(const Position& pos, int side);
PackedScore eval_threats(const Position& pos, int side);
int king_danger(const Position& pos, int side);

// The pawn structure without the cache.
PackedScore compute_pawns(const Position& pos);
