// The blocking engine driver's own cost while a game is analysed: a master game's
// first 80 plies with the built marovant at depth 10, with one and with five
// lines. Per position it prints the wall time of the driver's step and the
// engine's own "time" from its last info line; the difference is what the
// driver (commands, the readyok round trip, reading and aggregating the lines,
// the SAN of each line) adds. Engine start-up is counted apart, and a whole
// analyze_game run of the same plies is timed beside it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "chess_gui/analysis/engine_adapter.h"
#include "chesslib/pgn.h"

namespace {

constexpr int kPlies = 80;
constexpr int kDepth = 10;

// The first corpus game with at least kPlies main-line moves.
std::vector<chess::Move> corpus_game(std::string* title) {
    std::ifstream in(MAROVANT_SOURCE_DIR "/chess_gui/data/corpus/famous_games.pgn");
    std::stringstream text;
    text << in.rdbuf();
    for (const chess::Game& game : chess::pgn::read_games(text.str())) {
        std::vector<chess::Move> moves = game.mainline_moves();
        if (static_cast<int>(moves.size()) < kPlies) continue;
        moves.resize(kPlies);
        *title = game.headers.value("White") + " - " + game.headers.value("Black") + ", " +
                 game.headers.value("Site") + " " + game.headers.value("Date");
        return moves;
    }
    return {};
}

void BM_AnalyseGameDriverOverhead(benchmark::State& state) {
    const int multipv = static_cast<int>(state.range(0));
    std::string title;
    const std::vector<chess::Move> moves = corpus_game(&title);
    if (moves.empty()) {
        state.SkipWithError("no corpus game of 80 plies");
        return;
    }
    analysis::EngineConfig config;
    config.path = MAROVANT_ENGINE_BIN;
    config.depth = kDepth;
    config.multipv = multipv;

    double wall_total = 0, engine_total = 0, startup_ms = 0, game_ms = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        analysis::SyncUCIEngine engine(config.path);
        engine.start();
        engine.set_option("Hash", std::to_string(config.hash_mb));
        engine.set_option("Threads", std::to_string(config.threads));
        engine.new_game();
        startup_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;

        std::printf("%s, MultiPV %d, depth %d\n%5s %10s %10s %12s\n", title.c_str(), multipv, kDepth, "ply",
                    "wall ms", "engine ms", "overhead ms");
        chess::Board board;
        for (int ply = 0; ply < kPlies; ++ply) {
            clock.restart();
            auto lines = engine.analyze_position(board.fen(), kDepth, multipv).first;
            for (analysis::MoveAnalysis& line : lines) {
                const auto move = board.parse_uci(line.move_uci);
                line.move_san = move ? board.san(*move) : line.move_uci;
            }
            benchmark::DoNotOptimize(lines);
            const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            double engine_ms = 0;
            for (const EngineInfo& info : engine.last_infos())
                if (info.time) engine_ms = static_cast<double>(*info.time);
            wall_total += wall;
            engine_total += engine_ms;
            std::printf("%5d %10.2f %10.0f %12.2f\n", ply + 1, wall, engine_ms, wall - engine_ms);
            board.push(moves[static_cast<std::size_t>(ply)]);
        }
        engine.quit();

        clock.restart();
        benchmark::DoNotOptimize(analysis::analyze_game(chess::STARTING_FEN, moves, config));
        game_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    const double positions = static_cast<double>(kPlies) * static_cast<double>(state.iterations());
    state.counters["wall_ms_per_position"] = wall_total / positions;
    state.counters["engine_ms_per_position"] = engine_total / positions;
    state.counters["overhead_ms_per_position"] = (wall_total - engine_total) / positions;
    state.counters["overhead_percent"] = 100.0 * (wall_total - engine_total) / wall_total;
    state.counters["engine_startup_ms"] = startup_ms;
    state.counters["analyze_game_ms"] = game_ms;
}
BENCHMARK(BM_AnalyseGameDriverOverhead)->Arg(1)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The engine processes are run through Qt, which wants an application object.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
