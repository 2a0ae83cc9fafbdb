// Speed of the training store: importing a large puzzle file (parse and
// store, target under 2 s for 10,000 puzzles) and the library's table query
// over a well-used store (50 sets x 1,000 puzzles x 5 results, target under
// 250 ms; it runs once per table fill).
#include "chess_gui/training/puzzle_database.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>

namespace {

// The n copies of one SetUp/FEN puzzle, separated by blank lines, give the parser n separate
// games.
QByteArray puzzle_file(int n) {
    QByteArray text;
    const QByteArray entry = "[Event \"White to play and win\"]\n[SetUp \"1\"]\n"
                             "[FEN \"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR w KQkq - 2 3\"]\n\n"
                             "3. Qh5 Nf6 4. Qxf7# *\n\n";
    for (int i = 0; i < n; ++i)
        text += entry;
    return text;
}

void BM_ImportTenThousandPuzzles(benchmark::State& state) {
    // The text is built before timing, so only parsing and storing are measured.
    const QByteArray text = puzzle_file(10000);
    QTemporaryDir dir;
    PuzzleDatabase db(dir.filePath("training.db"));
    for (auto _ : state) {
        const ImportReport report = puzzles::parse_puzzle_text(text);
        // Every iteration writes to the same database under the same set name, and the store is
        // not reset between iterations.
        db.add_set("Big", "", report.puzzles);
    }
}
BENCHMARK(BM_ImportTenThousandPuzzles)->Unit(benchmark::kMillisecond);

void BM_SetsOfAWellUsedStore(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("training.db");
    PuzzleDatabase db(path);
    // There are 1,000 identical puzzles that differ only in index; with 50 sets below, the store
    // holds 50,000 puzzles.
    std::vector<Puzzle> list(1000);
    for (int i = 0; i < 1000; ++i) {
        list[std::size_t(i)].index = i;
        list[std::size_t(i)].fen = "8/8/8/8/8/8/8/K6k w - - 0 1";
        list[std::size_t(i)].solution_uci = QStringList{"a1a2"};
    }
    for (int s = 0; s < 50; ++s)
        db.add_set(QString("Set %1").arg(s), "", list);
    {
        // A second, raw connection writes the results directly; the inner block closes it before
        // timing starts.
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
        // The cross join with the five-row table gives five results per puzzle (250,000 rows):
        // solved alternates 1,0,1,0,1 and score runs 30,60,90,19,49.
        raw.exec("INSERT INTO puzzle_results (puzzle_id, solved, attempts, score) "
                 "SELECT p.id, k.n % 2, 1, (k.n * 30) % 101 FROM puzzles p, "
                 "(SELECT 1 AS n UNION SELECT 2 UNION SELECT 3 UNION SELECT 4 UNION SELECT 5) k");
    }
    // Only the sets() query is timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(db.sets());
}
BENCHMARK(BM_SetsOfAWellUsedStore)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The Qt application object exists for the whole run, before any benchmark creates Qt objects.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
