// Tablebase indexing and decompression: a position's placement index within
// its sub-table, the pairs decoder, and `tb_lookup`, the one entry point the
// probes use for a stored value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tb_format.h"

enum TbEncodingType : int { TB_PIECE_ENCODING = 0, TB_FILE_ENCODING = 1 };

// A bounds-checked read position in a mapped file.
struct TbCursor {
    const std::uint8_t* base;
    std::size_t length;
    std::size_t pos;
    bool has(std::uint64_t n) const { return pos <= length && n <= length - pos; }
    bool u8(std::uint8_t& v) {
        if (!has(1)) return false;
        v = base[pos++];
        return true;
    }
    bool u16(std::uint16_t& v) {
        if (!has(2)) return false;
        v = static_cast<std::uint16_t>(base[pos] | base[pos + 1] << 8);
        pos += 2;
        return true;
    }
    void align(std::size_t n) { pos = (pos + n - 1) / n * n; }
};

extern std::uint64_t tb_binomial[7][64];
extern std::uint64_t tb_pawn_index[6][24];
extern std::uint64_t tb_pawn_factor[6][4];
extern std::int16_t tb_kk_index[10][64];
extern std::int8_t tb_triangle[64];
extern const std::uint8_t tb_file_to_subtable[8];
extern std::uint8_t tb_flap[64];  // leading-pawn order: the smallest leads

void tb_build_index_tables();

// Reads one sub-table's piece bytes into `enc` and computes its size; false
// when the bytes contradict the table's material `counts` (pieces per code).
bool tb_read_encoding(TbEncoding& enc, const TbTable& table, const std::uint8_t* piece_bytes, int shift, int t,
                      int type, const int counts[16]);

// Reads a compression header at the cursor; null when it is damaged. `sizes`
// receives the index-table, size-table and data byte counts.
std::unique_ptr<TbPairs> tb_read_pairs(TbCursor& cur, std::uint64_t size, std::uint64_t sizes[3],
                                       std::uint8_t& flags, int kind);

// Fills the expansion length of `sym` (and of the halves it needs); false on a
// symbol tree that loops or expands too far. `state`: 0 new, 1 in progress, 2 done.
bool tb_symbol_length(TbPairs& pairs, int sym, std::uint8_t* state);

// TB_NO_INDEX for a placement the encoding cannot hold.
constexpr std::uint64_t TB_NO_INDEX = ~std::uint64_t(0);
std::uint64_t tb_position_index(int* squares, const TbEncoding& enc, const TbTable& table, int type);

// The value bytes at `index`, or null when the data leads outside the file.
const std::uint8_t* tb_decompress(const TbPairs& pairs, std::uint64_t index);

std::uint64_t tb_pieces_of(const TbPosition& pos, int white, int type);

// WDL -2..2 or a DTZ distance in plies; `success` becomes 0 without a usable
// table and -1 when the DTZ table stores only the other side to move.
int tb_lookup(const TbPosition& pos, int wdl, int& success, int kind);
