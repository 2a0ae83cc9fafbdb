#pragma once
// The large analysis database the database benchmarks share: 100,000 seeded
// random legal games, 2,000 made-up players, dates with unknown parts ("??"),
// 20,000 of the games analysed with their plies, and the position index. It is
// built once into the build tree (bench_data/) and reused; it is never shipped.
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace bench_fixture {

inline constexpr int FIXTURE_GAMES = 100000;
inline constexpr std::uint64_t FIXTURE_SEED = 20260105;  // the seed of its games
inline constexpr int FIXTURE_ANALYSED_EVERY = 5;  // 20,000 analysed games
inline constexpr int FIXTURE_PLAYERS = 2000;
// One more player with many analysed games, for the player statistics; every
// twentieth of them is analysed again in the other MultiPV mode, which makes
// pairs for the mode comparison.
inline constexpr const char* HEAVY_PLAYER = "Vantmoro, Q.";
inline constexpr int HEAVY_PLAYER_GAMES = 1000;
inline constexpr int HEAVY_PLAYER_PAIR_EVERY = 20;

// The made-up name of player `i` ("Surname, I.").
std::string player_name(int i);
// A PGN file of `count` random games from the seed.
void write_games(const QString& path, int count, std::uint64_t seed);
// The same games cut into files of `per_file` games, stem + "_1.pgn" and on;
// returns their paths in order.
std::vector<QString> write_games_in_files(const QString& stem, int count, int per_file, std::uint64_t seed);

QString fixture_path();
// Builds the file when it is missing (and adds the heavy player to a file
// built without it), then opens it once, so the upgrade
// steps of the first open in a process stay out of the timed loops.
void ensure_fixture();

}  // namespace bench_fixture
