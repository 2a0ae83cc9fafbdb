// King and pawn against king: a bitbase of every position, built at start-up.
//
// Positions are seen with the pawn's side (the strong side) playing upward as
// White and the pawn on files a-d; callers mirror the board to get there.
#pragma once
#include <cstdint>

constexpr int KPK_SIZE = 196608;  // 24 pawn squares x 2 movers x 64 x 64 king squares

// Entry values.
enum KpkValue : std::uint8_t { KPK_INVALID = 0, KPK_UNKNOWN = 1, KPK_DRAW = 2, KPK_WIN = 4 };

extern std::uint8_t kpk_table[KPK_SIZE];

// Index of a normalised position: pawn on ranks 2-7 (0-based 1-6) and files a-d,
// mover 0 when the strong side is to move and 1 when the bare king's side is.
// Returns -1 for a pawn square the table does not hold.
int kpk_index(int pawn, int weak_to_move, int weak_king, int strong_king);

// One classification step: the value of the position judged from the values its
// successors have in kpk_table now. KPK_UNKNOWN while they are still undecided.
std::uint8_t kpk_classify(int strong_king, int weak_king, int weak_to_move, int pawn);

// Builds kpk_table; every entry ends as KPK_INVALID, KPK_DRAW or KPK_WIN.
void kpk_init();

// Value of a normalised position from the built table: pawn on files e-h is
// mirrored to a-d first. KPK_INVALID for squares the table cannot hold.
std::uint8_t kpk_probe(int strong_king, int weak_king, int weak_to_move, int pawn);
