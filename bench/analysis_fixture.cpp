/*
 * Builds and keeps up the shared bench database and writes the random PGN files that the
 * benchmarks import. Games come from a seeded mt19937_64, so a seed fixes the whole sequence of
 * random draws and therefore the games. write_games and write_games_in_files both go through
 * write_games_keeping, which moves to the next path every per_file games. build_fixture writes all
 * fixture games to one PGN file, imports it into a temporary database with its two hash indexes
 * dropped, attaches drawn measurements to every FIXTURE_ANALYSED_EVERY-th game, rebuilds the
 * indexes and renames the file into place. ensure_fixture does this at most once per process, and
 * adds the heavy player's games when they are absent.
 */
#include "bench/analysis_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>

#include <cstdio>
#include <random>
#include <stdexcept>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/move_assessor.h"
#include "chesslib/board.h"
#include "chesslib/game.h"
#include "chesslib/pgn.h"

using namespace analysis;

namespace bench_fixture {

std::string player_name(int i) {
    static const char* first[] = {"Bar", "Cor", "Dal", "Esk", "Far", "Gol", "Har", "Ilm", "Jor", "Kel",
                                  "Lun", "Mor", "Nal", "Orv", "Pel", "Quin", "Ros", "Sal", "Tor", "Ulv",
                                  "Val", "Wes", "Yor", "Zan", "Alb", "Bren", "Cas", "Dor", "Elm", "Fen",
                                  "Gar", "Hol", "Ist", "Jak", "Kor", "Lev", "Mal", "Nor", "Ost", "Pra",
                                  "Rud", "Sev", "Tam", "Urs", "Vol", "Wil", "Xav", "Yst", "Zel", "Ard"};
    static const char* second[] = {"ano", "ek", "ovic", "sson", "berg", "ini", "ez", "ski", "ard", "ova",
                                   "ley", "man", "ier", "ulu", "ama", "ten", "os", "ic", "enko", "vold",
                                   "ura", "ath", "el", "ivo", "ander", "etti", "uk", "ero", "sen", "stad",
                                   "ino", "off", "ach", "ez", "ani", "ov", "ius", "ett", "ing", "ora"};
    // The surname combines first[i % 50] and second[(i / 50) % 40], and the initial cycles by i %
    // 26. For example, i = 1234 gives "Kor" + "ander" with initial 'A' + 12, which is "Korander,
    // M.".
    return std::string(first[i % 50]) + second[(i / 50) % 40] + ", " + static_cast<char>('A' + i % 26) + ".";
}

namespace {

std::string date_for(std::mt19937_64& rng) {
    // Years run from 1850 to 2024.
    const int year = 1850 + static_cast<int>(rng() % 175);
    char text[16];
    // Case 0 leaves month and day unknown, case 1 leaves the day unknown, and cases 2 to 4 give a
    // full date. Days stop at 28, so every month is valid. The branches draw different numbers of
    // values, which shifts every later draw.
    switch (rng() % 5) {
    case 0: std::snprintf(text, sizeof text, "%04d.??.??", year); break;
    case 1: std::snprintf(text, sizeof text, "%04d.%02d.??", year, 1 + static_cast<int>(rng() % 12)); break;
    default:
        std::snprintf(text, sizeof text, "%04d.%02d.%02d", year, 1 + static_cast<int>(rng() % 12),
                      1 + static_cast<int>(rng() % 28));
    }
    return text;
}

struct RandomGame {
    std::string pgn;
    std::vector<std::string> sans;
};

// A random legal game of about 80 plies (shorter when it ends by itself).
RandomGame random_game(std::mt19937_64& rng, int players) {
    chess::Game game;
    game.headers.set("Event", "Bench Open " + std::to_string(rng() % 50));
    game.headers.set("Site", "Town " + std::to_string(rng() % 200));
    game.headers.set("Date", date_for(rng));
    game.headers.set("White", player_name(static_cast<int>(rng() % players)));
    game.headers.set("Black", player_name(static_cast<int>(rng() % players)));
    static const char* results[] = {"1-0", "0-1", "1/2-1/2", "*"};
    game.headers.set("Result", results[rng() % 4]);
    // The letter is one of A to E and the number is 10 to 99, so the code is always three
    // characters, as in "C42".
    game.headers.set("ECO", std::string(1, static_cast<char>('A' + rng() % 5)) + std::to_string(10 + rng() % 90));
    RandomGame out;
    chess::Board board;
    chess::GameNode* node = &game;
    // The game is 70 to 90 plies long.
    const int plies = 70 + static_cast<int>(rng() % 21);
    for (int i = 0; i < plies; ++i) {
        const std::vector<chess::Move> moves = board.legal_moves();
        // The game stops early only when the side to move has no legal move.
        if (moves.empty()) break;
        const chess::Move m = moves[rng() % moves.size()];
        // The SAN is taken before the push, because it depends on the position the move is played
        // from.
        out.sans.push_back(board.san(m));
        node = node->add_variation(m);
        board.push_unchecked(m);
    }
    // The trailing newline keeps games apart once they are appended into one file.
    out.pgn = chess::pgn::write(game) + "\n";
    return out;
}

// The values are drawn, not computed. The best eval lies in [-1.00, 0.99] pawns and the loss in
// [0, 2.99]; for example, best 0.40 with loss 1.20 gives played -0.80 and strength 3800 - 720 =
// 3080.
Measurement analysis_of(const RandomGame& g, std::mt19937_64& rng) {
    Measurement m;
    m.engine_id = "Marovant v37";
    m.engine_depth = 12;
    m.engine_multipv = 1 + static_cast<int>(rng() % 3);
    static const char* phases[] = {"Opening", "Middle", "End"};
    for (std::size_t i = 0; i < g.sans.size(); ++i) {
        PlyMeasurement p;
        p.ply = static_cast<int>(i + 1);
        p.side = i % 2 ? "black" : "white";
        p.played_san = g.sans[i];
        p.best_san = g.sans[i];
        // Indices 0 to 29 are Opening, 30 to 59 are Middle, and the min clamps index 60 and beyond
        // to End.
        p.phase = phases[std::min<std::size_t>(i / 30, 2)];
        p.best_eval_pawns = static_cast<double>(rng() % 200) / 100.0 - 1.0;
        p.eval_loss_pawns = static_cast<double>(rng() % 300) / 100.0;
        p.played_eval_pawns = p.best_eval_pawns - p.eval_loss_pawns;
        p.assessment = assess_move(p.eval_loss_pawns);
        p.strength = 3800.0 - 600.0 * p.eval_loss_pawns;
        for (int k = 0; k < 3; ++k)
            p.legal_moves.push_back({"e2e4", g.sans[i], static_cast<long long>(rng() % 100), std::nullopt, 0.5});
        m.plies.push_back(std::move(p));
    }
    m.n_plies = static_cast<int>(m.plies.size());
    // The per-side summaries are built from the plies just filled, so they must come after the
    // loop.
    m.white_measurement = build_player_measurement(m.plies, "white", "");
    m.black_measurement = build_player_measurement(m.plies, "black", "");
    m.analyzed_at = "2026-01-05T10:20:30+00:00";
    m.source = "engine";
    return m;
}

// Writes `count` random games, `per_file` of them into each of `paths` in turn;
// every `keep_every`-th one is also kept when asked.
void write_games_keeping(const std::vector<QString>& paths, int per_file, int count, std::uint64_t seed,
                         std::vector<RandomGame>* kept, int keep_every) {
    std::mt19937_64 rng(seed);
    QFile file;
    for (int i = 0; i < count; ++i) {
        // At i = 0 the close acts on a file not yet opened. If count needs more files than paths
        // holds, paths.at throws.
        if (i % per_file == 0) {
            file.close();
            file.setFileName(paths.at(static_cast<std::size_t>(i / per_file)));
            if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + file.fileName().toStdString());
        }
        RandomGame g = random_game(rng, FIXTURE_PLAYERS);
        file.write(g.pgn.data(), static_cast<qint64>(g.pgn.size()));
        // The && short-circuit means keep_every is never used as a divisor when kept is null,
        // which is why callers may pass 0. With keep_every 5, games 0, 5, 10 and so on are kept,
        // giving 20,000 of 100,000.
        if (kept && i % keep_every == 0) kept->push_back(std::move(g));
    }
}

// Built under a temporary name and renamed when complete, so a build cut
// short is never taken for the fixture.
void build_fixture() {
    QDir().mkpath(QStringLiteral(MAROVANT_BENCH_DATA));
    const QString building = fixture_path() + ".building";
    // These calls clear what an interrupted build left behind, including SQLite's -wal and -shm
    // side files.
    QFile::remove(building);
    QFile::remove(building + "-wal");
    QFile::remove(building + "-shm");
    const QString pgn = building + ".pgn";
    std::fprintf(stderr, "Building the 100,000-game bench database (once) in %s\n", qPrintable(fixture_path()));
    QElapsedTimer timer;
    timer.start();
    std::vector<RandomGame> analysed;
    // Setting per_file to count puts every game into the single PGN file.
    write_games_keeping({pgn}, FIXTURE_GAMES, FIXTURE_GAMES, FIXTURE_SEED, &analysed, FIXTURE_ANALYSED_EVERY);
    {
        AnalysisDatabase db(building);
        // Filling the two random-key indexes row by row would take most of an
        // hour; they are built in one sorted pass at the end instead.
        db.conn().exec("DROP INDEX idx_positions_zobrist; DROP INDEX idx_structures_hash");
        const PgnImportResult imported = db.import_pgn_file(pgn);
        // The count must match so that new_ids[i * FIXTURE_ANALYSED_EVERY] pairs each kept game
        // with its imported id.
        if (imported.new_ids.size() != static_cast<std::size_t>(FIXTURE_GAMES))
            throw std::runtime_error("the bench database lost games while importing");
        // This generator is separate from the game stream, so the measurements do not disturb the
        // seeded games.
        std::mt19937_64 rng(7);
        for (std::size_t i = 0; i < analysed.size(); ++i)
            db.update_game_with_measurement(imported.new_ids[i * FIXTURE_ANALYSED_EVERY], analysis_of(analysed[i], rng));
        db.conn().exec("CREATE INDEX idx_positions_zobrist ON positions(zobrist)");
        db.conn().exec("CREATE INDEX idx_structures_hash ON position_structures(struct_hash)");
        // The TRUNCATE checkpoint copies the write-ahead log into the main file, so the renamed
        // file alone holds the data.
        db.conn().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    QFile::remove(pgn);
    // The rename happens after the database scope has closed the connection.
    QFile::rename(building, fixture_path());
    std::fprintf(stderr, "Built in %.0f s\n", static_cast<double>(timer.elapsed()) / 1000.0);
}

bool has_heavy_player(AnalysisDatabase& db) {
    // The count includes games in which the heavy player had either colour.
    SQLite::Statement st(db.conn(), "SELECT COUNT(*) FROM games WHERE white = ? OR black = ?");
    st.bind(1, HEAVY_PLAYER);
    st.bind(2, HEAVY_PLAYER);
    st.executeStep();
    return st.getColumn(0).getInt() > 0;
}

void add_heavy_player(AnalysisDatabase& db) {
    std::fprintf(stderr, "Adding %d analysed games of %s to the bench database (once)\n", HEAVY_PLAYER_GAMES,
                 HEAVY_PLAYER);
    // This uses its own seed, so the added games do not depend on the fixture's games.
    std::mt19937_64 rng(20261216);
    for (int i = 0; i < HEAVY_PLAYER_GAMES; ++i) {
        Measurement m = analysis_of(random_game(rng, FIXTURE_PLAYERS), rng);
        const std::string opponent = player_name(static_cast<int>(rng() % FIXTURE_PLAYERS));
        // Even i puts the heavy player on White and odd i on Black.
        m.white = i % 2 ? opponent : HEAVY_PLAYER;
        m.black = i % 2 ? HEAVY_PLAYER : opponent;
        m.date = date_for(rng);
        m.event = "Bench Open " + std::to_string(rng() % 50);
        m.site = "Town " + std::to_string(rng() % 200);
        m.eco = std::string(1, static_cast<char>('A' + rng() % 5)) + std::to_string(10 + rng() % 90);
        static const char* results[] = {"1-0", "0-1", "1/2-1/2"};
        m.result = results[rng() % 3];
        db.insert_measurement(m);
        // Every twentieth game, 50 of the 1,000, is stored a second time with MultiPV switched
        // between 1 and 8, giving 1,050 measurements in all.
        if (i % HEAVY_PLAYER_PAIR_EVERY == 0) {
            m.engine_multipv = m.engine_multipv == 1 ? 8 : 1;
            m.analyzed_at = "2026-02-05T10:20:30+00:00";
            db.insert_measurement(m);
        }
    }
    db.conn().exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace

void write_games(const QString& path, int count, std::uint64_t seed) {
    // All games go into one file and none are kept.
    write_games_keeping({path}, count, count, seed, nullptr, 0);
}

std::vector<QString> write_games_in_files(const QString& stem, int count, int per_file, std::uint64_t seed) {
    std::vector<QString> paths;
    // This makes ceil(count / per_file) paths; for example, 100,000 games at 10,000 per file give
    // _1.pgn through _10.pgn.
    for (int first = 0; first < count; first += per_file)
        paths.push_back(stem + "_" + QString::number(paths.size() + 1) + ".pgn");
    write_games_keeping(paths, per_file, count, seed, nullptr, 0);
    return paths;
}

QString fixture_path() { return QStringLiteral(MAROVANT_BENCH_DATA "/analysis_100k.db"); }

// The first open in a process runs the upgrade steps, which scan every game:
// done here, outside the timed loops.
void ensure_fixture() {
    // The function-local static runs the lambda only on the first call, and C++ makes that
    // initialisation thread-safe.
    static const bool ready = [] {
        if (!QFileInfo::exists(fixture_path())) build_fixture();
        AnalysisDatabase db(fixture_path());
        if (!has_heavy_player(db)) add_heavy_player(db);
        return true;
    }();
    (void)ready;
}

}  // namespace bench_fixture
