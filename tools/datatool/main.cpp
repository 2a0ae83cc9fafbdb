// datatool: builds the GUI's opening data from PGN.
//
//   datatool eco LINES.pgn ECO_DB.json OPENINGS.json
//       The ECO table and the opening reference from a PGN of named lines
//       (tags ECO, Opening, Variation). Lines that do not replay legally are
//       reported and left out.
//   datatool stats [--plies N] OUT.db GAMES.pgn...
//       The opening statistics of finished games from the standard start:
//       every move of the first N plies (default 40) with its results.
#include "tools/datatool/opening_import.h"
#include "tools/datatool/stats_import.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Exit status 2 marks a misused command line, as opposed to the 1 returned when reading or writing
// fails.
int usage() {
    std::fputs("usage: datatool eco LINES.pgn ECO_DB.json OPENINGS.json\n"
               "       datatool stats [--plies N] OUT.db GAMES.pgn...\n",
               stderr);
    return 2;
}

// Reads the whole PGN into memory, parses it with read_opening_pgn, and writes both JSON files
// from the same lines.
int run_eco(const char* source, const char* eco_path, const char* openings_path) {
    QFile file(QString::fromLocal8Bit(source));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "datatool: cannot read %s: %s\n", source, qPrintable(file.errorString()));
        return 1;
    }
    const QByteArray text = file.readAll();
    const opening_import::ImportResult imported =
        opening_import::read_opening_pgn(std::string_view(text.constData(), std::size_t(text.size())));
    // Each left-out line is reported, but the import fails only when no usable line remains at
    // all.
    for (const std::string& problem : imported.problems)
        std::fprintf(stderr, "datatool: left out %s\n", problem.c_str());
    if (imported.lines.empty()) {
        std::fprintf(stderr, "datatool: %s holds no usable opening line\n", source);
        return 1;
    }
    QString error;
    // Because of ||, the openings file is not written when the ECO table fails; either failure
    // leaves its message in error.
    if (!opening_import::write_json(QString::fromLocal8Bit(eco_path), opening_import::eco_table(imported.lines), &error) ||
        !opening_import::write_json(QString::fromLocal8Bit(openings_path),
                                    opening_import::opening_reference(imported.lines), &error)) {
        std::fprintf(stderr, "datatool: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("datatool: %zu opening lines written, %zu left out\n", imported.lines.size(),
                imported.problems.size());
    return 0;
}

// argc and argv start after the word stats. --plies is recognised only as the first argument. A
// value that atoi reads as 0 or less, such as a non-number, is a usage error.
int run_stats(int argc, char** argv) {
    int plies = 40;
    int i = 0;
    if (i < argc && std::strcmp(argv[i], "--plies") == 0) {
        if (i + 1 >= argc || (plies = std::atoi(argv[i + 1])) <= 0)
            return usage();
        i += 2;
    }
    // Needs the output path and at least one PGN.
    if (argc - i < 2)
        return usage();
    const QString out = QString::fromLocal8Bit(argv[i++]);
    // Progress goes to stderr only when stderr is a terminal, with each update overwriting the
    // same line through the leading \r.
    const bool terminal = isatty(STDERR_FILENO);
    stats_import::StatsBuilder builder(plies);
    for (; i < argc; ++i) {
        stats_import::FileSummary summary;
        QString error;
        // Captures i by reference, so each update names the file currently being read.
        const auto progress = [&](double share, std::int64_t games) {
            if (terminal)
                std::fprintf(stderr, "\r%s: %lld games (%.0f%%)", argv[i], static_cast<long long>(games), share * 100);
        };
        // One unreadable file stops the run before anything is written to OUT.db.
        if (!stats_import::add_file(builder, QString::fromLocal8Bit(argv[i]), summary, &error, progress)) {
            std::fprintf(stderr, "datatool: %s\n", qPrintable(error));
            return 1;
        }
        // Ends the progress line so that later output starts on a fresh line.
        if (terminal)
            std::fputc('\n', stderr);
        // The first problem, when there is one, is appended in parentheses after the counts.
        std::printf("datatool: %s: %lld games read, %lld left out%s%s\n", argv[i],
                    static_cast<long long>(summary.games_read), static_cast<long long>(summary.games_left_out),
                    summary.first_problem.empty() ? "" : " (first: ", summary.first_problem.empty() ? "" : (summary.first_problem + ")").c_str());
    }
    QString error;
    // The database is written once, after every file has been added.
    if (!builder.write(out, &error)) {
        std::fprintf(stderr, "datatool: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("datatool: %lld games, %zu rows written to %s\n", static_cast<long long>(builder.games_counted()),
                builder.rows(), qPrintable(out));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // eco takes exactly three paths; any other argument count falls through to the usage text.
    if (argc >= 2 && std::strcmp(argv[1], "eco") == 0 && argc == 5)
        return run_eco(argv[2], argv[3], argv[4]);
    if (argc >= 2 && std::strcmp(argv[1], "stats") == 0)
        return run_stats(argc - 2, argv + 2);
    return usage();
}
