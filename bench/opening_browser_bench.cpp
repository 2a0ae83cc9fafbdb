// The opening browser refills its tree on every keystroke of its search, so a
// refill must stay well below what a typist notices (aim: under 50 ms), both
// for the whole shipped reference and for a search result.
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "chess_gui/dialogs/opening_browser.h"
#include "chess_gui/openings.h"
#include "chess_gui/paths.h"

#include <cstdio>
#include <memory>

namespace {

OpeningBrowser* browser = nullptr;

void BM_FillWholeReference(benchmark::State& state) {
    const auto& lines = openings::all_lines();
    for (auto _ : state) browser->fill_tree(lines, false);
    state.counters["lines"] = double(lines.size());
}
BENCHMARK(BM_FillWholeReference)->Unit(benchmark::kMillisecond);

void BM_SearchRefill(benchmark::State& state) {
    // What one keystroke costs: the search and the expanded refill. A blank
    // more or less changes the text, not the search.
    bool blank = false;
    for (auto _ : state) {
        browser->search_edit->setText(blank ? QStringLiteral("Sicilian ") : QStringLiteral("Sicilian"));
        blank = !blank;
    }
}
BENCHMARK(BM_SearchRefill)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The shipped reference as the build tree stages it.
    QTemporaryDir scratch;
    paths::set_test_root(scratch.path(), QStringLiteral(MAROVANT_BIN_DIR));
    if (openings::all_lines().empty()) {
        std::fprintf(stderr, "no opening reference: %s\n", qPrintable(openings::load_error()));
        return 1;
    }
    auto window = std::make_unique<OpeningBrowser>();
    browser = window.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
