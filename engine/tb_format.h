// The tablebase prober's data model: its own compact position and move code,
// the per-table records and their decompression state. The prober works on
// these alone; the engine's board reaches it only through the glue in syzygy.h.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform_files.h"

// Squares a1 = 0 ... h8 = 63, both colours in each type board.
struct TbPosition {
    std::uint64_t white = 0;
    std::uint64_t black = 0;
    std::uint64_t kings = 0;
    std::uint64_t queens = 0;
    std::uint64_t rooks = 0;
    std::uint64_t bishops = 0;
    std::uint64_t knights = 0;
    std::uint64_t pawns = 0;
    std::uint8_t rule50 = 0;
    std::uint8_t ep = 0;    // en-passant target square, 0 when none
    std::uint8_t turn = 0;  // 1 when White is to move
};

// to in bits 0-5, from in bits 6-11, promotion in bits 12-14.
using TbMove = std::uint16_t;
enum TbPromotion : int { TB_PROMOTE_NONE = 0, TB_PROMOTE_QUEEN = 1, TB_PROMOTE_ROOK = 2,
                         TB_PROMOTE_BISHOP = 3, TB_PROMOTE_KNIGHT = 4 };
constexpr TbMove TB_RESULT_FAILED = 0;
constexpr TbMove TB_RESULT_CHECKMATE = 0xFFFE;
constexpr TbMove TB_RESULT_STALEMATE = 0xFFFF;
constexpr int tb_move_to(TbMove m) { return m & 63; }
constexpr int tb_move_from(TbMove m) { return (m >> 6) & 63; }
constexpr int tb_move_promotes(TbMove m) { return (m >> 12) & 7; }
constexpr TbMove tb_make_move(int from, int to, int promotion = TB_PROMOTE_NONE) {
    return static_cast<TbMove>(to | (from << 6) | (promotion << 12));
}

// Tablebase piece types; piece codes add 8 for the table's second side.
enum TbPieceType : int { TB_PAWN = 1, TB_KNIGHT = 2, TB_BISHOP = 3, TB_ROOK = 4, TB_QUEEN = 5, TB_KING = 6 };

enum TbFileKind : int { TB_WDL = 0, TB_DTM = 1, TB_DTZ = 2 };
constexpr int TB_MAX_PIECES = 7;

// Decompression record of one sub-table (canonical prefix codes over paired
// symbols). Pointers go into the mapped file; the bounds beside them let every
// probe stay inside it whatever the file holds.
struct TbPairs {
    const std::uint8_t* index_table = nullptr;  // 6 bytes per entry
    const std::uint8_t* size_table = nullptr;   // u16 per block
    const std::uint8_t* data = nullptr;
    const std::uint8_t* offsets = nullptr;      // u16 per code length, from min_len on
    std::vector<std::uint8_t> symbol_lengths;
    const std::uint8_t* symbol_patterns = nullptr;
    std::uint8_t block_size = 0;
    std::uint8_t index_bits = 0;  // 0: constant sub-table
    std::uint8_t min_len = 0;
    std::uint8_t constant[2] = {0, 0};
    std::vector<std::uint64_t> base;  // per code length from min_len, left-aligned
    std::uint8_t max_len = 0;
    std::uint32_t symbol_count = 0;
    std::uint64_t index_entries = 0;
    std::uint32_t size_entries = 0;  // real + extra blocks
    std::uint32_t real_blocks = 0;
    const std::uint8_t* file_end = nullptr;
};

struct TbEncoding {
    std::unique_ptr<TbPairs> pairs;  // null for the second side of an unsplit WDL file
    std::uint64_t factor[TB_MAX_PIECES] = {};
    std::uint8_t piece_codes[TB_MAX_PIECES] = {};
    std::uint8_t group_size[TB_MAX_PIECES] = {};
    std::uint64_t size = 0;  // number of indices of the sub-table
};

struct TbTable {
    std::uint64_t key = 0;
    const std::uint8_t* views[3] = {nullptr, nullptr, nullptr};
    platform::MappedFile mappings[3];
    std::uint32_t ready[3] = {0, 0, 0};
    std::uint8_t piece_count = 0;
    std::uint8_t symmetric = 0;
    std::uint8_t has_pawns = 0;
    std::uint8_t has_dtm = 0;
    std::uint8_t has_dtz = 0;
    std::uint8_t lead[2] = {0, 0};
    // Pawnless tables use wdl[0..1] and dtz[0]; pawn tables wdl[file + 4 * side]
    // and dtz[file] for the leading pawn's file a-d.
    TbEncoding wdl[8];
    TbEncoding dtz[4];
    const std::uint8_t* dtz_map = nullptr;
    std::uint16_t dtz_map_offset[4][4] = {};
    std::uint16_t dtz_map_count[4][4] = {};  // entries of each map, for bounds
    std::uint8_t dtz_flags[4] = {};
};

struct TbHashSlot {
    std::uint64_t key = 0;
    TbTable* table = nullptr;
    std::uint32_t failed = 0;
};
