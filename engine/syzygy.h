// Glue between the engine and the tablebase prober: the folder pairing check,
// the "SyzygyPath" option, the search's WDL probe and the root move.
#pragma once
#include <string>

#include "tb_format.h"
#include "types.h"

struct Position;
struct GoLimits;

// The largest number of pieces among the loaded tables, 0 when none.
extern int tb_limit;

// True when every ".rtbw" in `folder` has its ".rtbz" partner and the reverse
// (also when the folder holds none or cannot be listed); otherwise false with
// `unpaired` = "NAME (missing PARTNER)".
bool syzygy_check_pairs(const std::string& folder, std::string& unpaired);

// Fills the prober's position from the engine's (rule50 the real clock or
// 0). The en-passant square is kept only where a pawn has just passed it;
// false for a board no table can hold (not one king a side, a pawn on an
// edge rank), which is then never probed.
bool tb_position_from(const Position& pos, TbPosition& tb, bool real_rule50);

// The search's probe: only at a zeroing position without castling rights and
// with at most tb_limit pieces. True with `wdl` (-2..2) when the tables answer.
bool tb_probe_search_wdl(const Position& pos, int& wdl);

// The engine's legal move with the tablebase move's squares and promotion;
// NO_MOVE when the position has none (the prober and the board disagree).
Move tb_move_to_engine(Position& pos, TbMove move);

// The tablebase move of the root, 0 in `move` when the root is checkmate or
// stalemate; false when the tables cannot answer. `score`, when given,
// receives the root's score on the search's scale (tb_root_score).
bool syzygy_root_move(Position& pos, Move& move, int* score = nullptr);

// The score the search gives the tables' verdict on the root, so that a host
// reads one scale whether the tables answered at the root or inside the tree:
// a move that mates at once scores as mate in one; a win or a loss the
// fifty-move rule cannot spoil (given the root's halfmove clock) as the
// tablebase win or its mirror; every other result, cursed wins and blessed
// losses among them, as a draw. `dtz` is the root's DTZ, `move` the move the
// tables chose.
int tb_root_score(Position& pos, Move move, int dtz);

// The root search's shortcut: in a position the tables cover (and not under
// "go infinite", which must wait for "stop"), prints the tablebase move's
// "info" line with the tables' score and the "bestmove" line, sets
// search_state.best_move and returns true. One line whatever MultiPV is.
bool syzygy_root_shortcut(Position& pos, const GoLimits& limits);

// The "SyzygyPath" option: pairs, loads and sets tb_limit, or reports the
// unpaired file on standard output.
void uci_set_syzygy_path(const std::string& value);
