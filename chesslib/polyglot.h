// Polyglot opening books: position keys and book reading.
#pragma once

#include "chesslib/board.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace chess {

// The Polyglot key of the current position. The en-passant file counts only when a pawn of
// the side to move stands beside the pawn that just moved two squares (legality not tested).
std::uint64_t polyglot_key(const Board& board);

namespace polyglot {

struct Entry {
    Move move;             // castling as the king's two-square move, promotions as n/b/r/q
    std::uint16_t weight = 0;
    std::uint32_t learn = 0;
};

// Decodes the 16-bit book move of the position: promotion codes 1-4 to n/b/r/q and the king
// taking its own rook (e1h1, e1a1, e8h8, e8a8 with the king at home) to castling.
Move decode_move(const Board& board, std::uint16_t raw);

// The entry chosen by a running sum: the first whose cumulative weight exceeds r, for r in
// [0, total weight). nullopt for no entries, a total of 0 or r out of range.
std::optional<Entry> pick_weighted(const std::vector<Entry>& entries, std::uint64_t r);

// Reads a book file lazily: each look-up binary-searches the sorted 16-byte records on disk.
// Copies share the open file, so use one Reader per thread.
class Reader {
public:
    // nullopt (and `error`) when the file cannot be opened or its size is not a positive
    // multiple of 16 bytes.
    static std::optional<Reader> open(const std::string& path, std::string* error = nullptr);

    // The position's entries in book order, only those whose moves are legal here.
    std::vector<Entry> find_all(const Board& board) const;
    // A random entry, each entry's chance proportional to its weight. nullopt when there is
    // no entry or the weights add up to 0.
    std::optional<Entry> weighted_choice(const Board& board, std::mt19937_64& rng) const;
    // Number of records in the file.
    std::uint64_t size() const { return records_; }

private:
    struct Raw {
        std::uint64_t key;
        std::uint16_t move;
        std::uint16_t weight;
        std::uint32_t learn;
    };
    bool read_record(std::uint64_t index, Raw& out) const;
    std::shared_ptr<std::ifstream> file_;
    std::uint64_t records_ = 0;
};

} // namespace polyglot
} // namespace chess
