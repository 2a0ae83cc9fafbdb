// Move ordering: the staged move picker, the history, killer and counter-move
// tables it scores quiet moves by, and static exchange evaluation.
#pragma once
#include <cstdint>
#include "types.h"
#include "movegen.h"

struct Position;

constexpr int NO_PIECE = EMPTY;  // "no previous piece" in the ordering tables
constexpr int HISTORY_PLIES = 128;

extern std::int32_t butterfly[2][64][64];
extern std::int32_t cont_history[12][64][12][64];
extern Move killers[HISTORY_PLIES][2];
extern Move counter_moves[12][64];

// "ucinewgame" and bench: forget everything learned.
void clear_ordering_tables();
// Start of every search: halve the histories, forget the killers.
void age_ordering_tables();

enum PickerStage : std::int32_t {
    STAGE_TT_MOVE = 0, STAGE_GEN_CAPTURES, STAGE_GOOD_CAPTURES, STAGE_GEN_QUIETS, STAGE_QUIETS,
    STAGE_BAD_CAPTURES, STAGE_GEN_EVASIONS, STAGE_EVASIONS, STAGE_DONE
};

constexpr int SCORE_TT_IN_LIST = -999999;

struct MovePicker {
    std::int32_t stage;
    Move tt_move;
    std::int32_t ply;
    std::int32_t prev_piece;
    std::int32_t prev_to;
    Move moves[MAX_MOVES];
    std::int32_t scores[MAX_MOVES];
    std::int32_t count;
    std::int32_t cursor;
    Move bad[MAX_MOVES];
    std::int32_t bad_count;
    std::int32_t bad_cursor;
};

// Sets the picker up for a node; in check every move comes from one sorted list.
void picker_init(MovePicker& mp, Move tt_move, int ply, int prev_piece, int prev_to, bool in_check);
// The next move to try, 0 when the node has none left. Moves are only
// pseudo-legal: the search tests legality.
Move next_move(MovePicker& mp, const Position& pos, bool skip_quiets);

std::int32_t score_quiet(const Position& pos, Move m, int ply, int prev_piece, int prev_to);
// Index of the highest score in [start, count); the earliest of equal scores.
int pick_best(const std::int32_t* scores, int start, int count);
// After a quiet beta cutoff by `best`: reward it, punish the other quiets tried.
void update_histories(const Position& pos, Move best, const Move* tried, int tried_count, int depth, int prev_piece,
                      int prev_to);

// Material the side to move gains by the exchange sequence `m` starts on its
// target square, in centipawns.
int see(const Position& pos, Move m);

// Whether a table move can be played here at all: a piece of the side to move
// on its from-square and a target fitting its kind.
bool move_is_usable(const Position& pos, Move m);
