// Shared helpers of the tablebase tests: the real tables' folder, positions
// written as FEN, and temporary folders holding copies of chosen tables.
#pragma once
#include <string>
#include <vector>

#include "tb_format.h"
#include "uci_pipe.h"

// The folder of the real 3- and 4-piece tables the tests read.
std::string tablebase_folder();
// Whether that folder holds the tables (a test without them fails, naming the folder).
bool tablebases_present();

// A prober position from FEN fields (board, side, en passant); the counters
// default to zero.
TbPosition tb_from_fen(const std::string& fen);

std::string tb_move_text(TbMove move);

// A fresh empty folder under the system's temporary directory, removed by the destructor.
struct TempFolder : TempDir {
    void copy_table(const std::string& file) const;  // from tablebase_folder()
    void write(const std::string& file, const std::string& bytes) const;
    void copy_with_wrong_magic(const std::string& file) const;  // first byte changed
};
