/*
 * Helpers for the tablebase tests. tablebase_folder and tablebases_present locate the real tables,
 * tb_from_fen turns FEN text into prober bitboards, and tb_move_text prints a prober move or
 * result code. TempFolder methods copy real tables into a temporary folder, write arbitrary bytes
 * there, or copy a table with its first byte changed, so tests can build folders of chosen,
 * partial or damaged files.
 */
#include "tablebase_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// The base path comes from a macro fixed at build time.
std::string tablebase_folder() { return MAROVANT_TEST_DATA "/syzygy"; }

bool tablebases_present() {
    // Presence is judged from these two files only.
    return fs::exists(tablebase_folder() + "/KQvK.rtbw") && fs::exists(tablebase_folder() + "/KQPvK.rtbz");
}

TbPosition tb_from_fen(const std::string& fen) {
    TbPosition p;
    std::istringstream in(fen);
    std::string board, side = "w", castling, ep = "-";
    in >> board >> side >> castling >> ep;
    int rank = 7, file = 0;
    for (char c : board) {
        if (c == '/') {
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            const std::uint64_t b = std::uint64_t(1) << (rank * 8 + file++);
            (c >= 'a' ? p.black : p.white) |= b;
            // c | 32 lower-cases the letter, so one case covers both colours.
            switch (c | 32) {
                case 'k': p.kings |= b; break;
                case 'q': p.queens |= b; break;
                case 'r': p.rooks |= b; break;
                case 'b': p.bishops |= b; break;
                case 'n': p.knights |= b; break;
                case 'p': p.pawns |= b; break;
            }
        }
    }
    p.turn = side == "w";
    // Example: "d6" gives (6 - 1) * 8 + 3 = 43. Any field not exactly two characters long leaves
    // ep at its default.
    if (ep.size() == 2) p.ep = static_cast<std::uint8_t>((ep[1] - '1') * 8 + (ep[0] - 'a'));
    return p;
}

std::string tb_move_text(TbMove m) {
    if (m == TB_RESULT_FAILED) return "(failed)";
    if (m == TB_RESULT_CHECKMATE) return "(checkmate)";
    if (m == TB_RESULT_STALEMATE) return "(stalemate)";
    std::string s;
    for (int sq : {tb_move_from(m), tb_move_to(m)}) {
        s += static_cast<char>('a' + (sq & 7));
        s += static_cast<char>('1' + (sq >> 3));
    }
    if (tb_move_promotes(m)) s += "?qrbn???"[tb_move_promotes(m)];
    return s;
}


void TempFolder::copy_table(const std::string& file) const {
    fs::copy_file(tablebase_folder() + "/" + file, path + "/" + file, fs::copy_options::overwrite_existing);
}

void TempFolder::write(const std::string& file, const std::string& bytes) const {
    std::ofstream out(path + "/" + file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void TempFolder::copy_with_wrong_magic(const std::string& file) const {
    std::string bytes = read_file(tablebase_folder() + "/" + file);
    // XOR with a nonzero value always changes the byte.
    bytes[0] = static_cast<char>(bytes[0] ^ 0x55);
    write(file, bytes);
}
