// Tablebase probes: win/draw/loss inside the search, distance to zeroing, and
// the root move, on the prober's own position with its own move lists.
#pragma once
#include "tb_format.h"

// WDL of the position after a zeroing move, from the mover's side, by WDL + 2.
constexpr int WDL_TO_DTZ[5] = {-1, -101, 0, 101, 1};
constexpr int TB_CAPTURE_LIST = 64;
constexpr int TB_MOVE_LIST = 200;

// `success`: 0 failed, 1 found, 2 found where a capture realises the value.
int syzygy_probe_wdl(const TbPosition& pos, int& success);
int syzygy_probe_dtz(const TbPosition& pos, int& success);
// A TbMove, or TB_RESULT_FAILED / TB_RESULT_CHECKMATE / TB_RESULT_STALEMATE;
// `root_dtz`, when given, receives the root's own DTZ value.
TbMove syzygy_probe_root(const TbPosition& pos, int* root_dtz = nullptr);

int tb_capture_search(const TbPosition& pos, int alpha, int beta, int& success);
// Each fills `moves` (room for TB_CAPTURE_LIST or TB_MOVE_LIST) in the
// prober's fixed order and returns the end of the filled part.
TbMove* tb_list_captures(const TbPosition& pos, TbMove* moves);
TbMove* tb_list_moves(const TbPosition& pos, TbMove* moves);
TbMove* tb_list_legal(const TbPosition& pos, TbMove* moves);
bool tb_play_move(TbPosition& target, const TbPosition& source, TbMove move);
bool tb_position_legal(const TbPosition& pos);
bool tb_in_check(const TbPosition& pos);
bool tb_position_valid(const TbPosition& pos);
int tb_mover_type(const TbPosition& pos, TbMove move);
bool tb_is_capture(const TbPosition& pos, TbMove move);
bool tb_is_en_passant(const TbPosition& pos, TbMove move);
