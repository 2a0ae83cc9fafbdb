// The database browser on the shared 100,000-game database (analysis_fixture.h),
// offscreen and on a warm cache: opening it to its first screen, the header
// sorts, pages at the start, middle and end of each sort, the filters and the
// two searches. Each measure runs a few times; at the end every measure's
// slowest run is printed beside its target.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bench/analysis_fixture.h"
#include "bench/measures.h"
#include "chess_gui/analysis/dialogs/database_model.h"
#include "chess_gui/analysis/dialogs/database_preview.h"
#include "chess_gui/analysis/dialogs/database_view.h"
#include "chess_gui/analysis/game_state.h"
#include "chess_gui/paths.h"

using analysis::DatabaseView;
using bench_measures::timed;

namespace {

std::unique_ptr<DatabaseView> view;

// The table's first screen drawn now, which reads the rows it shows.
void draw_first_screen(DatabaseView& v) { benchmark::DoNotOptimize(v.table->viewport()->grab()); }

Qt::SortOrder order_of(int iteration) { return iteration % 2 ? Qt::AscendingOrder : Qt::DescendingOrder; }

std::string column_name(int column) { return analysis::COLUMNS[static_cast<std::size_t>(column)].header; }

void BM_Open(benchmark::State& state) {
    for (auto _ : state) {
        view.reset();
        timed(state, "open, to the first screen and the statistics line", 400, [] {
            view = std::make_unique<DatabaseView>(bench_fixture::fixture_path());
            view->show();
            draw_first_screen(*view);
        });
    }
}

void BM_HeaderSort(benchmark::State& state) {
    const int column = static_cast<int>(state.range(0));
    int run = 0;
    for (auto _ : state) {
        const Qt::SortOrder order = order_of(run++);
        timed(state, "sort by " + column_name(column), 150, [column, order] {
            view->table->sortByColumn(column, order);
            draw_first_screen(*view);
        });
    }
}

void BM_Page(benchmark::State& state) {
    const int column = static_cast<int>(state.range(0));
    static const char* const places[] = {"start", "middle", "end"};
    const int place = static_cast<int>(state.range(1));
    int run = 0;
    for (auto _ : state) {
        view->model()->sort(column, order_of(run++));  // an empty page cache
        const int rows = view->model()->rowCount();
        const int row = place == 0 ? 0 : place == 1 ? rows / 2 : rows - 1;
        timed(state, std::string("page at the ") + places[place] + ", sorted by " + column_name(column), 50,
              [row] { benchmark::DoNotOptimize(view->model()->game_id_at(row)); });
    }
    view->model()->sort(0, Qt::DescendingOrder);
}

// Each filter alone on an otherwise empty form.
void BM_Filter(benchmark::State& state) {
    struct Filter {
        const char* name;
        double target_ms;
        std::function<void(DatabaseView&)> set;
    };
    const std::string surname = bench_fixture::player_name(1234).substr(0, bench_fixture::player_name(1234).find(','));
    const Filter filters[] = {
        {"Player filter", 300, [surname](DatabaseView& v) { v.player_edit->setText(QString::fromStdString(surname)); }},
        {"ECO filter", 300, [](DatabaseView& v) { v.eco_edit->setText("B1"); }},
        {"Year filter", 300,
         [](DatabaseView& v) {
             v.year_from_spin->setValue(1950);
             v.year_to_spin->setValue(1960);
         }},
        {"Status filter", 300, [](DatabaseView& v) { v.status_combo->setCurrentText("analyzed"); }},
        {"Result filter", 300, [](DatabaseView& v) { v.result_combo->setCurrentText("1-0"); }},
        {"Annotations filter", 1000, [](DatabaseView& v) { v.annotations_combo->setCurrentText("annotated"); }},
    };
    const Filter& filter = filters[state.range(0)];
    for (auto _ : state) {
        filter.set(*view);
        timed(state, filter.name, filter.target_ms, [] {
            view->refresh();
            draw_first_screen(*view);
        });
        view->clear_filters();
    }
}

// The preview board after 1. e4, as the user leaves it before searching.
void preview_after_e4() {
    analysis::GameState& cursor = view->preview->cursor();
    cursor.reset_to_starting_position();
    cursor.play_move(*view->preview->board().parse_san("e4"));
}

void BM_SearchPosition(benchmark::State& state) {
    for (auto _ : state) {
        preview_after_e4();
        timed(state, "Search position after 1. e4", 300, [] {
            view->search_position();
            draw_first_screen(*view);
        });
        view->clear_filters();
    }
}

void BM_SimilarPawns(benchmark::State& state) {
    for (auto _ : state) {
        preview_after_e4();
        timed(state, "Similar pawns after 1. e4", 300, [] {
            view->similar_pawns();
            draw_first_screen(*view);
        });
        view->clear_filters();
    }
}

}  // namespace

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_HeaderSort)->DenseRange(0, 12)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_Page)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 12, 1), {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK(BM_Filter)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_SearchPosition)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_SimilarPawns)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Settings and the database manager's memory in a scratch folder.
    QTemporaryDir scratch;
    paths::set_test_root(scratch.path());
    bench_fixture::ensure_fixture();
    // A warm cache: one untimed open reads the file's pages into memory.
    {
        DatabaseView warm(bench_fixture::fixture_path());
        warm.show();
        draw_first_screen(warm);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    view.reset();
    bench_measures::print_summary();
    return 0;
}
