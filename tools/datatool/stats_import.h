#pragma once
// Builds the opening statistics database from PGN games: for every position
// of a game's first plies, the move played there and how the games it was
// played in ended. Used by the data tool on the project's corpus and on any
// user's own collection.
#include "chesslib/game.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace stats_import {

struct Counts {
    std::int64_t games = 0;
    std::int64_t white = 0;
    std::int64_t draws = 0;
    std::int64_t black = 0;
};

// Signed form of a Polyglot key, as the database stores it (keys of 2^63 and
// more become negative).
std::int64_t stored_key(std::uint64_t key);

class StatsBuilder {
public:
    explicit StatsBuilder(int max_plies = 40);

    // Counts the main line of a finished game from the standard start. A game
    // without a result, from another start or with unreadable moves is left
    // out: false, with the reason in `why`. A move played twice from the same
    // position in one game counts once.
    bool add_game(const chess::Game& game, std::string* why = nullptr);

    // Writes table `opening_moves` (with an index on `zobrist`) to a fresh
    // database through a temporary file, so a failed build keeps the old one.
    bool write(const QString& path, QString* error) const;

    std::int64_t games_counted() const { return games_; }
    std::size_t rows() const { return counts_.size(); }
    // The counts of one move in one position (zero counts when never played).
    Counts counts(std::uint64_t key, const chess::Move& move) const;

private:
    struct RowKey {
        std::uint64_t position;
        int move;
        bool operator==(const RowKey& o) const { return position == o.position && move == o.move; }
    };
    struct RowKeyHash {
        std::size_t operator()(const RowKey& k) const { return std::hash<std::uint64_t>()(k.position * 31 + k.move); }
    };
    struct Row {
        chess::Move move;
        Counts counts;
    };

    int max_plies_;
    std::int64_t games_ = 0;
    std::unordered_map<RowKey, Row, RowKeyHash> counts_;
};

struct FileSummary {
    std::int64_t games_read = 0;
    std::int64_t games_left_out = 0;
    std::string first_problem;  // the first reason a game was left out
};

// Adds every game of a PGN file. `progress` (when given) hears the share of
// the file read so far, now and then. False (and `error`) when the file
// cannot be read.
bool add_file(StatsBuilder& builder, const QString& path, FileSummary& summary, QString* error,
              const std::function<void(double share, std::int64_t games)>& progress = {});

}  // namespace stats_import
