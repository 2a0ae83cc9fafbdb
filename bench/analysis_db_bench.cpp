// The analysis database at the sizes users reach: importing a large PGN file,
// and 100,000 games into one growing file, searches by position, pages of the
// game list and copies between files.
//
// The searches and lists run on the shared 100,000-game database
// (analysis_fixture.h). Each query opens the file anew, as the database
// windows do for every page and count.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/analysis_fixture.h"
#include "chess_gui/analysis/database.h"
#include "chesslib/board.h"
#include "chesslib/game.h"
#include "chesslib/pgn.h"
#include "chesslib/polyglot.h"

using namespace analysis;
using namespace bench_fixture;

namespace {

constexpr int IMPORT_GAMES = 10000;
constexpr int COPY_GAMES = 10000;
constexpr int GROWING_IMPORT_FILES = 10;  // of FIXTURE_GAMES / 10 games each

// The import's targets: games per second over the whole run, and how much
// slower the last file goes in than the first as the database grows.
constexpr double IMPORT_GAMES_PER_S_TARGET = 300.0;
constexpr double IMPORT_SLOWDOWN_TARGET = 1.5;  // printed as "<= 1.5x"

chess::Board after(const std::vector<std::string>& sans) {
    chess::Board b;
    for (const auto& san : sans) b.push_san(san);
    return b;
}

// A position of few games: three plies into the first fixture game.
std::uint64_t rare_key() {
    AnalysisDatabase db(fixture_path());
    const auto game = chess::pgn::read_game(db.get_pgn(1).value_or(""));
    chess::Board b;
    int n = 0;
    for (const chess::GameNode* node = game ? game->next() : nullptr; node && n < 4; node = node->next(), ++n)
        b.push(node->move());
    return chess::polyglot_key(b);
}

void report_games_per_second(benchmark::State& state, int games, double seconds) {
    state.counters["games_per_s"] = benchmark::Counter(games / seconds);
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double peak_memory_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// One line of the import's summary; a measure without a target gets no verdict.
void print_measure(const char* name, double value, const char* unit, const std::string& target = "",
                   bool ok = true) {
    std::printf("  %-32s %10.2f %-8s %-30s %s\n", name, value, unit, target.c_str(),
                target.empty() ? "" : ok ? "ok" : "MISSED");
}

// --- Benchmarks ------------------------------------------------------------------------------

void BM_ImportPgn10k(benchmark::State& state) {
    QTemporaryDir dir;
    const QString pgn = dir.filePath("games.pgn");
    write_games(pgn, IMPORT_GAMES, 42);
    int run = 0;
    for (auto _ : state) {
        AnalysisDatabase db(dir.filePath("import" + QString::number(run++) + ".db"));
        QElapsedTimer timer;
        timer.start();
        const PgnImportResult r = db.import_pgn_file(pgn);
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        report_games_per_second(state, static_cast<int>(r.new_ids.size()), seconds);
    }
}

// The fixture's games into a new database through the import the windows call
// (read, store, position index, duplicate hash, a commit per game), as ten
// files one after another into the same database, so the rate of the last
// tenth against the first shows how the import slows as the file grows.
// Runs first, so the process's peak memory is the import's.
void BM_Import100kGrowing(benchmark::State& state) {
    QTemporaryDir dir;
    const int per_file = FIXTURE_GAMES / GROWING_IMPORT_FILES;
    const std::vector<QString> files =
        write_games_in_files(dir.filePath("games"), FIXTURE_GAMES, per_file, FIXTURE_SEED);
    for (auto _ : state) {
        const QString path = dir.filePath("growing.db");
        AnalysisDatabase db(path);
        std::vector<double> file_seconds;
        std::size_t imported = 0;
        const double cpu_before = cpu_seconds();
        QElapsedTimer timer;
        timer.start();
        for (const QString& file : files) {
            const qint64 start = timer.nsecsElapsed();
            imported += db.import_pgn_file(file).new_ids.size();
            file_seconds.push_back(static_cast<double>(timer.nsecsElapsed() - start) / 1e9);
        }
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        const double cpu = cpu_seconds() - cpu_before;
        state.SetIterationTime(seconds);
        report_games_per_second(state, static_cast<int>(imported), seconds);

        const double rate = static_cast<double>(imported) / seconds;
        const double slowdown = file_seconds.back() / file_seconds.front();
        std::printf("\nImport of %zu games in %d files into one new database (%.0f s, file %.0f MB):\n", imported,
                    GROWING_IMPORT_FILES, seconds, static_cast<double>(QFileInfo(path).size()) / 1e6);
        print_measure("games/s overall", rate, "games/s",
                      ">= " + std::to_string(static_cast<int>(IMPORT_GAMES_PER_S_TARGET)) +
                          " and >= 2x the build before",
                      rate >= IMPORT_GAMES_PER_S_TARGET);
        print_measure("first file", per_file / file_seconds.front(), "games/s");
        print_measure("last file", per_file / file_seconds.back(), "games/s");
        print_measure("last file slower than first by", slowdown, "x",
                      "<= 1.5x", slowdown <= IMPORT_SLOWDOWN_TARGET);
        print_measure("games per CPU second", static_cast<double>(imported) / cpu, "games/s");
        // The import reads the file through a memory map: its pages count here,
        // though they are the system's file cache rather than the process's own.
        print_measure("peak memory, with the mapped file", peak_memory_mb(), "MB");
        std::fflush(stdout);
    }
}

// Timed warm, as a user searching the open database meets it: one search first
// brings the key's index and table pages into memory.
void find_by_position(benchmark::State& state, std::uint64_t key) {
    std::size_t hits = AnalysisDatabase(fixture_path()).find_games_by_position(key).size();
    for (auto _ : state) {
        AnalysisDatabase db(fixture_path());
        hits = db.find_games_by_position(key).size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_FindByPositionFewHits(benchmark::State& state) {
    ensure_fixture();
    find_by_position(state, rare_key());
}

void BM_FindByPositionManyHits(benchmark::State& state) {
    ensure_fixture();
    find_by_position(state, chess::polyglot_key(after({"e4"})));
}

GameFilters player_filter() {
    GameFilters f;
    f.player = player_name(1234).substr(0, player_name(1234).find(','));
    return f;
}

void BM_ListPlayerFirstPage(benchmark::State& state) {
    ensure_fixture();
    const GameFilters f = player_filter();
    for (auto _ : state) {
        AnalysisDatabase db(fixture_path());
        benchmark::DoNotOptimize(db.list_games(f, 100, 0, "id DESC"));
    }
}

void BM_CountPlayerGames(benchmark::State& state) {
    ensure_fixture();
    const GameFilters f = player_filter();
    int n = 0;
    for (auto _ : state) {
        AnalysisDatabase db(fixture_path());
        n = db.count_games(f);
        benchmark::DoNotOptimize(n);
    }
    state.counters["games"] = n;
}

void BM_ListByWhiteOme(benchmark::State& state) {
    ensure_fixture();
    for (auto _ : state) {
        AnalysisDatabase db(fixture_path());
        benchmark::DoNotOptimize(db.list_games({}, 100, 0, "white_ome DESC"));
    }
}

void BM_Copy10kGames(benchmark::State& state) {
    ensure_fixture();
    QTemporaryDir dir;
    std::vector<GameId> ids;
    for (GameId id = 1; id <= COPY_GAMES; ++id) ids.push_back(id * 7);  // spread over the file
    int run = 0;
    for (auto _ : state) {
        AnalysisDatabase db(fixture_path());
        QElapsedTimer timer;
        timer.start();
        const CopyGamesResult r = db.copy_games_to(dir.filePath("copy" + QString::number(run++) + ".db"), ids);
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        report_games_per_second(state, r.copied, seconds);
    }
}

}  // namespace

BENCHMARK(BM_Import100kGrowing)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ImportPgn10k)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_FindByPositionFewHits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindByPositionManyHits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPlayerFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountPlayerGames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListByWhiteOme)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy10kGames)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
