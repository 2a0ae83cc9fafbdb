// Opening book in the Polyglot format: loaded whole into memory by the
// "BookFile" option, probed by "go" before searching.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "types.h"

struct Position;

struct BookEntry {
    U64 key;
    std::uint16_t move;
    std::uint16_t weight;
};

// The OwnBook option: "go" asks the book only while it is on.
extern bool own_book;

// Replaces the book with the file at `path`; OwnBook is switched on when it
// loads and off when it does not (missing, unreadable, empty or not a whole
// number of 16-byte entries). Entries are sorted by key, keeping file order
// within a key.
void book_load(const std::string& path);
void book_clear();
const std::vector<BookEntry>& book_entries();

// Seeds the weighted choice (book_load seeds it with the time).
void book_seed(std::uint32_t seed);

// The Polyglot key of the position.
U64 polyglot_key(const Position& pos);

// A legal move from the book, chosen at random by weight among the first 64
// entries of the position, or 0.
Move book_probe(Position& pos);
