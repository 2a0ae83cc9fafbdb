// The analysis database at the sizes users reach: importing a large PGN file,
// searches by position, pages of the game list and copies between files.
//
// The searches and lists run on the shared 100,000-game database
// (analysis_fixture.h). Each query opens the file anew, as the database
// windows do for every page and count.
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

BENCHMARK(BM_ImportPgn10k)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_FindByPositionFewHits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindByPositionManyHits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPlayerFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountPlayerGames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListByWhiteOme)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy10kGames)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
