// The game picker's filter over a large file's index: one filter change (a
// keystroke) on 50,000 games, the rows it keeps counted as the view would.
#include <benchmark/benchmark.h>

#include "chess_gui/pgn_index_model.h"

namespace {

QList<PgnIndexEntry> index_of(int games) {
    const char* const surnames[] = {"Topalov", "Kramnik", "Anand", "Carlsen", "Aronian", "Caruana",
                                    "Nakamura", "Giri", "Ding", "Nepomniachtchi", "So", "Mamedyarov"};
    QList<PgnIndexEntry> index;
    index.reserve(games);
    for (int i = 0; i < games; ++i) {
        PgnIndexEntry e;
        e.offset = i * 437;
        e.white = QStringLiteral("%1, Player %2").arg(QLatin1String(surnames[i % 12])).arg(i % 977);
        e.black = QStringLiteral("%1, Player %2").arg(QLatin1String(surnames[(i * 7 + 3) % 12])).arg(i % 631);
        e.event = QStringLiteral("Open Tournament %1").arg(i % 1500);
        e.date = QStringLiteral("2%1.01.01").arg(i % 100, 3, 10, QLatin1Char('0'));
        e.result = QStringLiteral("1-0");
        e.eco = QStringLiteral("%1%2").arg(QChar('A' + i % 5)).arg(i % 100, 2, 10, QLatin1Char('0'));
        index.append(e);
    }
    return index;
}

void BM_PickerFilterKeystroke(benchmark::State& state) {
    PgnIndexModel model(index_of(static_cast<int>(state.range(0))));
    PgnGameFilter filter(&model);
    // Typing "topalov" one key at a time, then clearing it: each step is one change.
    const QStringList steps = {"t", "to", "top", "topa", "topal", "topalo", "topalov", ""};
    int step = 0;
    for (auto _ : state) {
        filter.set_filter(steps[step++ % steps.size()]);
        benchmark::DoNotOptimize(filter.rowCount());
    }
}
BENCHMARK(BM_PickerFilterKeystroke)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_PickerIndexModel(benchmark::State& state) {
    const QList<PgnIndexEntry> index = index_of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PgnIndexModel model(index);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_PickerIndexModel)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
