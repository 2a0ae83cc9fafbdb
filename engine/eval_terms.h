// The positional terms of the evaluation. Every term is for one side, seen
// from that side, except eval_pawns, which is White's pawn structure minus
// Black's.
#pragma once
#include <cstdint>

#include "types.h"

struct Position;

// What several terms read of one side, found in one pass over its pieces
// per evaluation, each piece's attacks computed once: the squares its pawns
// attack and each piece type attacks, its mobility and minor-piece threats,
// and the attack units its pieces aim at the enemy king's ring.
struct SideAttacks {
    Bitboard pawn_attacks;
    Bitboard by_type[QUEEN + 1];  // all squares the side's pieces of a type attack
    Bitboard first_queen;         // what its queen nearest its own back rank attacks
    PackedScore mobility;
    PackedScore minor_threats;  // knights and bishops on enemy rooks and queens
    int ring_units;             // uncapped
};
struct EvalAttacks {
    SideAttacks side[2];
};
EvalAttacks find_attacks(const Position& pos);

// What the evaluation learns from the pawns alone, kept in the pawn cache.
struct PawnInfo {
    U64 key;            // the pawn key it belongs to
    PackedScore score;  // the pawn structure, White minus Black
    Bitboard passed[2];
    Bitboard outposts[2];        // squares of the side's outpost ranks no enemy pawn can ever attack
    std::uint8_t blocked[2][2];  // the side's pawns an enemy pawn blocks, by square colour
};
// The position's pawn information, through the cache.
const PawnInfo& pawn_info(const Position& pos);

// Pawn structure, White minus Black, through the pawn cache.
PackedScore eval_pawns(const Position& pos);
PackedScore eval_mobility(const Position& pos, int side, const EvalAttacks& attacks);
PackedScore eval_outposts(const Position& pos, int side, const EvalAttacks& attacks, const PawnInfo& pawns);
PackedScore eval_rooks(const Position& pos, int side);
PackedScore eval_threats(const Position& pos, int side, const EvalAttacks& attacks);
PackedScore eval_bishop_pair(const Position& pos, int side);
// End-game extras for the side's passed pawns: king distances, rooks behind,
// and a pawn the bare enemy king cannot catch.
PackedScore eval_passed_extras(const Position& pos, int side, const PawnInfo& pawns);
// Danger to the side's king, a middle-game penalty; 0 when it has no king.
int king_danger(const Position& pos, int side, const EvalAttacks& attacks);

// The same terms, finding the attacks themselves (for the trace and tests).
PackedScore eval_mobility(const Position& pos, int side);
PackedScore eval_outposts(const Position& pos, int side);
PackedScore eval_passed_extras(const Position& pos, int side);
PackedScore eval_threats(const Position& pos, int side);
int king_danger(const Position& pos, int side);

// The pawn structure without the cache.
PackedScore compute_pawns(const Position& pos);
