/*
 * Draws replay positions from a PGN file. For each game read in order, it picks one random ply
 * past the opening and writes the moves up to it as UCI text. pick_clocks then tries random clocks
 * until compute_time_limits gives a hard limit inside the wanted range. A game whose clocks cannot
 * be found is dropped and not retried at another ply, so fewer than count positions may come back.
 * go_command turns the chosen clocks back into the engine's command.
 */
#include "replay_positions.h"

#include <algorithm>
#include <random>

#include "chesslib/pgn.h"
#include "timeman.h"

namespace {

constexpr int FIRST_PLY = 16;   // past the opening book's reach
constexpr int LAST_PLY = 120;
constexpr int INCREMENT_MS = 100;

// Clocks for the side to move whose hard limit falls in the range: tried at
// random, since the limit is the engine's own formula of the clock.
bool pick_clocks(ReplayPosition& p, std::mt19937& rng, std::int64_t min_hard, std::int64_t max_hard) {
    // The side to move gets 100 to 3000 ms, and the opponent from half to double that: mine = 400
    // gives theirs in 200..800.
    std::uniform_int_distribution<int> own(100, 3000);
    // After 1000 misses the position is given up, and p keeps its moves and side but no limits.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int mine = own(rng);
        const int theirs = std::uniform_int_distribution<int>(mine / 2, mine * 2)(rng);
        GoLimits limits;
        limits.wtime = p.side == 0 ? mine : theirs;
        limits.btime = p.side == 0 ? theirs : mine;
        limits.winc = limits.binc = INCREMENT_MS;
        const std::int64_t hard = compute_time_limits(limits, p.side).hard_ms;
        if (hard >= min_hard && hard <= max_hard) {
            p.limits = limits;
            p.hard_ms = hard;
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<ReplayPosition> replay_positions(const std::string& pgn_path, std::size_t count, unsigned seed,
                                             std::int64_t min_hard_ms, std::int64_t max_hard_ms,
                                             std::string& error) {
    std::vector<ReplayPosition> positions;
    auto reader = chess::pgn::Reader::open_file(pgn_path, &error);
    if (!reader) return positions;
    std::mt19937 rng(seed);
    while (positions.size() < count) {
        const std::optional<chess::Game> game = reader->read_game();
        if (!game) break;
        const std::vector<chess::Move> moves = game->mainline_moves();
        // Games with parse errors, or with 20 plies or fewer, are skipped. This keeps last at 19
        // or more, so the ply range below is never empty.
        if (!game->errors.empty() || static_cast<int>(moves.size()) <= FIRST_PLY + 4) continue;
        const int last = std::min<int>(LAST_PLY, static_cast<int>(moves.size()) - 2);
        // A 50-ply game gives last = 48 and a ply in 16..48, so its two final moves are never
        // reached.
        const int ply = std::uniform_int_distribution<int>(FIRST_PLY, last)(rng);
        ReplayPosition p;
        for (int i = 0; i < ply; ++i) p.moves += (i ? " " : "") + moves[static_cast<std::size_t>(i)].uci();
        // An even ply count leaves white to move, side 0.
        p.side = ply % 2;
        if (pick_clocks(p, rng, min_hard_ms, max_hard_ms)) positions.push_back(std::move(p));
    }
    return positions;
}

std::string go_command(const ReplayPosition& p) {
    return "go wtime " + std::to_string(p.limits.wtime) + " btime " + std::to_string(p.limits.btime) + " winc " +
           std::to_string(p.limits.winc) + " binc " + std::to_string(p.limits.binc);
}
