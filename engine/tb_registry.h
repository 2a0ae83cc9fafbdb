// The tablebase registry: the folders, one record per material signature, a
// hash from material key to record, and lazy read-only mapping of table files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tb_format.h"

constexpr int TB_HASH_SLOTS = 4096;
constexpr int TB_PIECE_TABLE_ROOM = 650;
constexpr int TB_PAWN_TABLE_ROOM = 861;

extern std::vector<std::string> tb_paths;
extern TbHashSlot tb_hash[TB_HASH_SLOTS];
extern int tb_largest;

// Replaces every earlier set of tables with the tables found in `value`
// (folders separated by ";"); an empty value or "<empty>" loads none.
bool syzygy_init(const std::string& value);

std::uint64_t tb_material_key(const TbPosition& pos, bool swapped);
std::string tb_table_name(const TbPosition& pos, bool swapped);

// Every signature the registry looks for, in registration order.
std::vector<std::string> tb_all_table_names();

// An open read handle on the first folder's copy of the file, or -1.
int tb_open_file(const std::string& name, const char* suffix);
bool tb_file_usable(const std::string& name, const char* suffix);
void tb_register_table(const std::string& name);
// Maps one file kind of `table` and sets up its sub-tables; a file that cannot
// be mapped or fails a check is reported and refused (false).
bool tb_map_table(TbTable& table, const std::string& name, int kind);
void tb_release_table(TbTable& table);
TbEncoding& tb_first_encoding(TbTable& table, int kind);

// The slot holding `key`, or the free slot where its probe run ends.
TbHashSlot& tb_find_slot(std::uint64_t key);

// piece_count, has_pawns and the leading group (`lead`) from the pieces per code.
void tb_set_shape(TbTable& table, const int counts[16]);

// Pieces per piece code (1-6 first side, 9-14 second side) of a signature.
void tb_count_pieces(const std::string& name, int counts[16]);
