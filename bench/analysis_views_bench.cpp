// The windows on analysed games, offscreen and on a warm cache: the game view
// and the moves table of a 300-ply game analysed with eight lines, the player
// view on the shared 100,000-game database (analysis_fixture.h) opened and
// refiltered for a player of 1,000 analysed games, and the compare window's
// picker filled from the whole file. At the end every measure's slowest run is
// printed beside its target.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>

#include "bench/analysis_fixture.h"
#include "bench/measures.h"
#include "chess_gui/analysis/calculations.h"
#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/dialogs/compare_view.h"
#include "chess_gui/analysis/dialogs/game_view.h"
#include "chess_gui/analysis/dialogs/moves_view.h"
#include "chess_gui/analysis/dialogs/player_view.h"
#include "chess_gui/analysis/move_assessor.h"
#include "chess_gui/paths.h"
#include "chesslib/board.h"

using namespace analysis;
using bench_measures::timed;

namespace {

// The moves view's row count is checked against this, and long_analysed_game discards any game
// shorter than this.
constexpr int LONG_GAME_PLIES = 300;
// Stored as the game's multipv; a ply keeps this many legal moves, or all of them where the
// position has fewer.
constexpr int LONG_GAME_LINES = 8;

// Set in main by inserting the generated game, before any benchmark runs.
GameId long_game = 0;
QString long_game_db;

// A random legal game of exactly 300 plies, every ply analysed with eight lines.
Measurement long_analysed_game() {
    // The fixed seed makes the game the same on every run. A game that ends early is followed by
    // the next one the same generator draws.
    std::mt19937_64 rng(300);
    for (;;) {
        chess::Board board;
        Measurement m;
        for (int i = 0; i < LONG_GAME_PLIES; ++i) {
            const std::vector<chess::Move> moves = board.legal_moves();
            // Mate or stalemate ends the game early, and the size check after the loop rejects it.
            if (moves.empty()) break;
            const chess::Move move = moves[rng() % moves.size()];
            PlyMeasurement p;
            p.ply = i + 1;
            p.side = i % 2 ? "black" : "white";
            p.played_san = board.san(move);
            // best_san is only the first move in legal_moves order.
            p.best_san = board.san(moves.front());
            // Chosen by the zero-based index: i = 29 is Opening, i = 30 is Middle, i = 200 is End.
            p.phase = i < 30 ? "Opening" : i < 200 ? "Middle" : "End";
            // rng() % 200 gives 0..199, so the best eval lies in -1.00..0.99 pawns. The loss lies
            // in 0..2.99, and a best of -1.00 with a loss of 2.99 gives a played eval of -3.99.
            p.best_eval_pawns = static_cast<double>(rng() % 200) / 100.0 - 1.0;
            p.eval_loss_pawns = static_cast<double>(rng() % 300) / 100.0;
            p.played_eval_pawns = p.best_eval_pawns - p.eval_loss_pawns;
            p.assessment = assess_move(p.eval_loss_pawns);
            // A loss of 1.50 pawns gives 3800 - 900 = 2900.
            p.strength = 3800.0 - 600.0 * p.eval_loss_pawns;
            for (int k = 0; k < LONG_GAME_LINES && k < static_cast<int>(moves.size()); ++k)
                p.legal_moves.push_back({moves[static_cast<std::size_t>(k)].uci(), board.san(moves[static_cast<std::size_t>(k)]),
                                         static_cast<long long>(rng() % 200) - 100, std::nullopt, 0.5});
            m.plies.push_back(std::move(p));
            // The move was drawn from this board's own legal_moves.
            board.push_unchecked(move);
        }
        if (static_cast<int>(m.plies.size()) < LONG_GAME_PLIES) continue;  // ended early: another game
        m.white = "Long, A.";
        m.black = "Game, B.";
        m.date = "2026.01.01";
        m.engine_id = "marovant";
        m.engine_depth = 12;
        m.engine_multipv = LONG_GAME_LINES;
        m.n_plies = LONG_GAME_PLIES;
        // Built from the finished ply list, so these calls come after the loop.
        m.white_measurement = build_player_measurement(m.plies, "white", m.white);
        m.black_measurement = build_player_measurement(m.plies, "black", m.black);
        m.analyzed_at = "2026-01-05T10:20:30+00:00";
        m.source = "engine";
        return m;
    }
}

// grab renders the whole widget into a pixmap, which forces a paint offscreen. DoNotOptimize keeps
// that pixmap from being dropped.
void paint(QWidget& w) { benchmark::DoNotOptimize(w.grab()); }

// Matches on the item's UserRole data, not its shown text. If nothing matches, nothing is
// selected.
void select_heavy_player(PlayerView& view) {
    for (int i = 0; i < view.player_list()->count(); ++i)
        if (view.player_list()->item(i)->data(Qt::UserRole).toString() == bench_fixture::HEAVY_PLAYER)
            view.player_list()->item(i)->setSelected(true);
}

// A new view is built, loaded, shown and painted inside each timed run. The row check runs after
// the timing and throws if any ply is missing.
void BM_MovesView(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<MovesView> view;
        timed(state, "Moves view of 300 plies, to first paint", 200, [&] {
            view = std::make_unique<MovesView>(long_game_db, long_game);
            if (!view->load()) throw std::runtime_error("the long game did not load");
            view->show();
            paint(*view);
        });
        if (view->table()->rowCount() != LONG_GAME_PLIES) throw std::runtime_error("rows missing");
    }
}

// As the browser opens a stored game: a new view, bound to it, with both
// players' figures.
void BM_GameViewSetMeasurement(benchmark::State& state) {
    // The game and both players' aggregations are read once, outside the loop. A fresh view is
    // sized and shown each iteration before timing, so only set_measurement is timed.
    AnalysisDatabase db(long_game_db);
    const Measurement m = db.get_game(long_game);
    const PlayerStats white = db.player_aggregation(m.white), black = db.player_aggregation(m.black);
    for (auto _ : state) {
        GameView view;
        view.resize(1300, 850);
        view.show();
        timed(state, "set_measurement of a 300-ply MultiPV-8 game", 150,
              [&] { view.set_measurement(m, white, black, long_game_db, long_game); });
        // Checked after the timed step, so the check costs nothing in the measure.
        if (view.model().current_ply() != 0) throw std::runtime_error("the game view did not start at ply 0");
    }
}

void BM_PlayerViewOpen(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<PlayerView> view;
        timed(state, "Player view open", 500, [&] {
            // Construction is timed too, so opening the whole fixture file counts toward the 500
            // ms.
            view = std::make_unique<PlayerView>(bench_fixture::fixture_path());
            view->show();
            paint(*view);
        });
    }
}

void BM_PlayerFilterEdit(benchmark::State& state) {
    // One view serves every iteration; selecting the heavy player should set its heading, and the
    // benchmark throws if it does not.
    PlayerView view(bench_fixture::fixture_path());
    view.show();
    select_heavy_player(view);
    if (view.heading() != bench_fixture::HEAVY_PLAYER) throw std::runtime_error("no heavy player");
    // Alternates between an event filter and an empty field, so each timed edit changes the
    // field's text.
    bool narrow = true;
    for (auto _ : state) {
        timed(state, "One filter edit (two aggregations, 1,000 games)", 100, [&] {
            view.event_field()->setText(narrow ? QStringLiteral("Bench Open 1") : QString());
            paint(view);
        });
        narrow = !narrow;
    }
}

void BM_ComparePickerFill(benchmark::State& state) {
    CompareView view(bench_fixture::fixture_path());
    // fill_picker runs again on the same view each iteration.
    for (auto _ : state) timed(state, "Compare picker fill", 500, [&] { view.fill_picker(); });
    // The count left by the last fill.
    state.counters["pairs"] = view.picker()->count();
}

}  // namespace

// With UseManualTime, the time reported is the one timed sets, and the iteration counts are fixed.
// The filter edit gets four iterations, so narrowing and clearing each run twice.
BENCHMARK(BM_MovesView)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_GameViewSetMeasurement)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PlayerViewOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PlayerFilterEdit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
BENCHMARK(BM_ComparePickerFill)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv) {
    // The platform must be chosen before QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Settings and layouts in a scratch folder.
    QTemporaryDir dir;
    // Done before any view is built, so settings and layouts go to the scratch folder.
    paths::set_test_root(dir.path());
    bench_fixture::ensure_fixture();
    // The database lives in the scratch folder, which QTemporaryDir removes when main returns.
    long_game_db = dir.filePath("long_game.db");
    long_game = AnalysisDatabase(long_game_db).insert_measurement(long_analysed_game());
    // A warm cache: one untimed open of each window reads the pages it needs.
    {
        // The inner scope destroys these windows before any benchmark starts.
        PlayerView warm(bench_fixture::fixture_path());
        select_heavy_player(warm);
        CompareView compare(bench_fixture::fixture_path());
        MovesView moves(long_game_db, long_game);
        moves.load();
    }
    // QApplication has already taken its own options out of argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Printed only after every benchmark has run, so each measure's slowest run is complete.
    bench_measures::print_summary();
    return 0;
}
