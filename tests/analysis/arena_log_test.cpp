// Reading analysis logs into rated games: the header, the move blocks, the
// played evaluations taken from the reply, and the shipped demo log.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/arena_log_importer.h"
#include "chesslib/pgn.h"

using namespace analysis;

namespace {

// Opened in binary mode so carriage returns in a log reach the parser unchanged, which the header
// tests depend on.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Demo logs are read from the source tree, whose path the build passes in as a macro.
const std::string DEMO_DIR = std::string(MAROVANT_SOURCE_DIR) + "/chess_gui/analysis/fixtures/";
// A minimal header (trailer line, engine line, level line, blank line) so that each block test
// starts from known header values.
const std::string HEADER = "W, A - B, B, Club 2000.??.?? (A00)\nAnalyzing engine: Test\nLevel: 8 Ply\n\n";

// One move block: the move line, a best-move line and an evaluation line.
std::string block(const std::string& move_line, const std::string& best, const std::string& eval) {
    // The evaluation sits after four fields on the search line and is followed by a move, the
    // shape the reader looks for.
    return move_line + "\n  Best move (Test): " + best + "\n  8/10  0:00.10  12k  120k  " + eval + "  e2e4\n";
}

// The header-derived values expected of a measurement; one string serves as both event and site,
// since the importer fills them alike.
struct ExpectedGame {
    const char* white;
    const char* black;
    const char* event;  // the site too
    const char* date;
    const char* eco;
    const char* engine;
    int depth;
};

// Besides the header values, it checks the fields that each log import in these tests is expected
// to fill identically: one principal variation, an empty opening, the "arena_log" source, schema
// version 2, and a ply count equal to the size of the ply vector.
void expect_game(const Measurement& m, const ExpectedGame& e) {
    EXPECT_EQ(m.white, e.white);
    EXPECT_EQ(m.black, e.black);
    EXPECT_EQ(m.white_measurement.name, e.white);
    EXPECT_EQ(m.black_measurement.name, e.black);
    EXPECT_EQ(m.event, e.event);
    EXPECT_EQ(m.site, e.event);
    EXPECT_EQ(m.date, e.date);
    EXPECT_EQ(m.eco, e.eco);
    EXPECT_EQ(m.engine_id, e.engine);
    EXPECT_EQ(m.engine_depth, e.depth);
    EXPECT_EQ(m.engine_multipv, 1);
    EXPECT_EQ(m.opening, "");
    EXPECT_EQ(m.source, "arena_log");
    EXPECT_EQ(m.schema_version, 2);
    EXPECT_EQ(m.n_plies, static_cast<int>(m.plies.size()));
}

}  // namespace

// The trailer is split into names at " - " and into the event at a later comma, so "White, A"
// keeps its comma as part of a name. A dotted date becomes dashed, and a malformed date leaves it
// all unknown while the names are still read. An ECO letter outside A to E, or a date with one
// dot, leaves the whole trailer unread.
TEST(ArenaLogHeader, TrailerEngineAndLevelLines) {
    struct Case {
        const char* trailer;
        const char* white;
        const char* black;
        const char* event;
        const char* date;
        const char* eco;
    };
    const Case cases[] = {
        {"White, A - Black, B, Club Championship 1958.??.?? (E61)", "White, A", "Black, B", "Club Championship",
         "1958-?\?-?\?", "E61"},
        {"White - Black 1990.01.02 (B12)", "White", "Black", "", "1990-01-02", "B12"},
        {"White - Black, Open 1990.1.2.3 (C00)", "White", "Black", "Open", "?\?\?\?-?\?-?\?", "C00"},
        {"Alone, Some Cup,, 2001.05.?? (D10)  ", "Alone", "", "Some Cup", "2001-05-??", "D10"},
        {"A - B, Cup , ,  1958.??.?? (A01)", "A", "B, Cup", "", "1958-?\?-?\?", "A01"},  // one comma run dropped
        {"A - B - C, X, Final Round 1970.??.??  (A45)", "A", "B - C, X", "Final Round", "1970-?\?-?\?", "A45"},
        {"A - B, Cup 1958.??.?? (F10)", "", "", "", "?\?\?\?-?\?-?\?", ""},  // no ECO of A to E
        {"A - B, Cup 1958.?? (B10)", "", "", "", "?\?\?\?-?\?-?\?", ""},     // a date needs two dots
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trailer);
        // Only the header of the parsed result is used; the newline makes the trailer a complete
        // line.
        const ParsedHeader h = parse_arena_log(std::string(c.trailer) + "\n").header;
        EXPECT_EQ(h.white, c.white);
        EXPECT_EQ(h.black, c.black);
        EXPECT_EQ(h.event, c.event);
        EXPECT_EQ(h.site, c.event);
        EXPECT_EQ(h.date, c.date);
        EXPECT_EQ(h.eco, c.eco);
    }

    // Blank lines among the first ten are skipped; a later match overwrites; the
    // engine line counts only at the start of a line; the level in any case.
    const ParsedHeader h = parse_arena_log(
                               "\n\nA - B, X 1900.??.?? (A00)\r\n  Analyzing engine: Not this\r\n"
                               "Analyzing engine:   First  \rAnalyzing engine: Second\n"
                               "search LEVEL:  7ply, then level: 9 Ply\n\n\n\nLevel: 30 Ply\n")
                               .header;
    EXPECT_EQ(h.white, "A");
    // The indented engine line is ignored, and the bare carriage return ends the "First" line, so
    // the later "Second" line overwrites it.
    EXPECT_EQ(h.engine_id, "Second");
    EXPECT_EQ(h.depth, 7);  // the eleventh line is not header

    // With no trailer the header keeps its defaults: empty names and engine, an all-unknown date
    // and depth 0.
    const ParsedHeader none = parse_arena_log("1. e4\n").header;
    EXPECT_EQ(none.white, "");
    EXPECT_EQ(none.black, "");
    EXPECT_EQ(none.date, "?\?\?\?-?\?-?\?");
    EXPECT_EQ(none.depth, 0);
    EXPECT_EQ(none.engine_id, "");
}

// The side is read from the dots: "1." is White, while "1...", "1. ..." and "1. .." are Black. A
// mate is written M with an optional sign on either side: "+M-3" reads as 3 and "-M+3" as -3. A
// missing blank after the number, a lone dot, a lower-case m, two decimal points, a leading dot, a
// bare M or two signs before M make the reader drop the ply.
TEST(ArenaLogMoves, MoveLinesAndEvaluationFields) {
    struct Case {
        const char* move_line;
        const char* eval;
        const char* side;  // "" when the ply is dropped or no ply is read
        const char* move;
        std::optional<double> pawns;
        std::optional<long long> mate;
    };
    const Case cases[] = {
        {"1. e4", "+0.19", "white", "e4", 0.19, {}},
        {"1. e4", "0.0", "white", "e4", 0.0, {}},
        {"1. e4", "-3", "white", "e4", -3.0, {}},
        {"1... e5", "-0.23", "black", "e5", -0.23, {}},
        {"1. ... e5", "+M5", "black", "e5", {}, 5},
        {"1. .. e5", "M5", "black", "e5", {}, 5},
        {"1. e4", "-M3", "white", "e4", {}, -3},
        {"1. e4", "M-3", "white", "e4", {}, -3},
        {"1. e4", "+M-3", "white", "e4", {}, 3},
        {"1. e4", "-M+3", "white", "e4", {}, -3},
        {"12. Ng1-f3", "+0.10", "white", "Ng1-f3", 0.10, {}},  // from-to moves are kept as written
        {"30... e2xe1Q", "+0.10", "black", "e2xe1Q", 0.10, {}},
        {"1.e4", "+0.19", "", "", {}, {}},  // no blank after the dot: no move line
        {"1. . e4", "+0.19", "", "", {}, {}},
        {"1. e4", "m5", "", "", {}, {}},  // the mate letter is upper case
        {"1. e4", "+0.1.2", "", "", {}, {}},
        {"1. e4", ".5", "", "", {}, {}},
        {"1. e4", "M", "", "", {}, {}},
        {"1. e4", "+-M3", "", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.move_line) + " / " + c.eval);
        // Each case is one block after the standard header, so a read ply is the only one.
        const ParsedGame g = parse_arena_log(HEADER + block(c.move_line, "e4", c.eval));
        // An empty side marks a case in which nothing may be read.
        if (!*c.side) {
            EXPECT_TRUE(g.plies.empty());
            continue;
        }
        ASSERT_EQ(g.plies.size(), 1u);
        const ParsedPly& p = g.plies[0];
        EXPECT_EQ(p.ply_index, 1);
        EXPECT_EQ(p.side, c.side);
        EXPECT_EQ(p.played_move, c.move);
        EXPECT_EQ(p.best_move, "e4");
        EXPECT_EQ(p.root_eval_mate, c.mate);
        // Pawns and mate are compared by presence first, then with EXPECT_DOUBLE_EQ to avoid an
        // exact floating-point match.
        ASSERT_EQ(p.root_eval_pawns.has_value(), c.pawns.has_value());
        if (c.pawns) {
            EXPECT_DOUBLE_EQ(*p.root_eval_pawns, *c.pawns);
        }
    }
}

// Within one block, later lines overwrite earlier ones. Search lines with a trailing + or - after
// the depth and comma-grouped node counts are accepted, while one with a letter inside its node
// count is not.
TEST(ArenaLogMoves, LastBestMoveAndLastEvaluationOfABlockCount) {
    const ParsedGame g = parse_arena_log(HEADER +
                                         "1. e4\n"
                                         "  Best move (Test): d4\n"
                                         "  8/10  0:00.10  12k  120k  +0.10  d2d4\n"
                                         "  Best move (first (inner): Nf3 ) and Best move (Test):   c4  later\n"
                                         "  9/12+  0:00.20  1,234k  99k  +0.20\n"
                                         "  10/14-  0:00.30  1,234  99k  -0.30  c2c4 e7e5\n"
                                         "  11/15  0:00.40  12a4k  99k  +9.99  not an evaluation: bad node count\n"
                                         "  Best move (Test): 8/10  0:00.10  12k  120k  +5.00  taken as best move\n"
                                         "1... e5\n");
    ASSERT_EQ(g.plies.size(), 1u);
    // The last best-move line wins even though its first word is "8/10", and the text inside the
    // parentheses of the earlier line is skipped past.
    EXPECT_EQ(g.plies[0].best_move, "8/10");
    // The value -0.30 comes from the "10/14-" line: the "11/15" line is rejected for its node
    // count, and the final line counts as a best-move line, not an evaluation.
    EXPECT_DOUBLE_EQ(*g.plies[0].root_eval_pawns, -0.30);
}

// A move's played evaluation is the opponent's next best evaluation negated, for example 0.28 for
// ply 1 from -0.28 at ply 2. The loss is measured from the mover's side: 0.31 - 0.28 = 0.03 for
// White, and -0.28 - (-0.40) = 0.12 for Black. A ply without a direct reply gets phase "Play",
// zero values and no assessment, and only rated plies count toward n_moves (White plies 1 and 5,
// Black ply 2).
TEST(ArenaLogMeasurement, TinyLogTakesPlayedEvaluationsOnlyFromTheDirectReply) {
    const Measurement m = build_measurement_from_arena_log(read_file(std::string(MAROVANT_FIXTURES) + "/arena_tiny.log"));
    expect_game(m, {"Morphy, Paul", "Duke Karl / Count Isouard", "Paris", "1858-?\?-?\?", "C41", "Marovant v37", 12});
    // With no result passed in, the result is "*".
    EXPECT_EQ(m.result, "*");
    EXPECT_FALSE(m.analyzed_at.empty());
    ASSERT_EQ(m.n_plies, 5);
    ASSERT_EQ(m.plies.size(), 5u);

    struct Row {
        int ply;
        const char* side;
        const char* played;
        const char* best;
        double best_eval, played_eval, loss;
        const char* phase;
        const char* bucket;
        double strength;
    };
    const Row rows[] = {
        {1, "white", "e4", "e4", 0.31, 0.28, 0.03, "Opening", "Best", 3419.924},
        {2, "black", "e5", "c5", -0.28, -0.40, 0.12, "Opening", "Best", 2279.696},
        // Its reply's block was dropped; the next kept ply is White's own.
        {3, "white", "Nf3", "Nf3", 0.40, 0.0, 0.0, "Play", "", 0.0},
        {5, "white", "d4", "d4", 0.75, 388.0, -387.25, "Opening", "Best", 3800.0},
        {6, "black", "Bg4", "exd4", -388.0, 0.0, 0.0, "Play", "", 0.0},  // the last ply has no reply
    };
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(rows[i].ply);
        const PlyMeasurement& p = m.plies[i];
        EXPECT_EQ(p.ply, rows[i].ply);
        EXPECT_EQ(p.side, rows[i].side);
        EXPECT_EQ(p.played_san, rows[i].played);
        EXPECT_EQ(p.best_san, rows[i].best);
        EXPECT_NEAR(p.best_eval_pawns, rows[i].best_eval, 1e-9);
        EXPECT_NEAR(p.played_eval_pawns, rows[i].played_eval, 1e-9);
        EXPECT_NEAR(p.eval_loss_pawns, rows[i].loss, 1e-9);
        EXPECT_EQ(p.phase, rows[i].phase);
        EXPECT_EQ(p.assessment, rows[i].bucket);
        EXPECT_NEAR(p.strength, rows[i].strength, 1e-3);
        // The log carries no move lists, so none are filled in.
        EXPECT_TRUE(p.legal_moves.empty());
    }
    EXPECT_EQ(m.white_measurement.n_moves, 2);
    EXPECT_EQ(m.black_measurement.n_moves, 1);
}

// A lone ply has no reply, so it is "Play" and no side counts a move. The result passed in is kept
// as given.
TEST(ArenaLogMeasurement, OnePlyAndNoPlyLogs) {
    const Measurement one = build_measurement_from_arena_log(HEADER + block("1. e4", "e4", "+0.20"), 3800, "1-0");
    ASSERT_EQ(one.plies.size(), 1u);
    EXPECT_EQ(one.plies[0].phase, "Play");
    EXPECT_DOUBLE_EQ(one.plies[0].best_eval_pawns, 0.20);
    EXPECT_EQ(one.white_measurement.n_moves, 0);
    EXPECT_EQ(one.black_measurement.n_moves, 0);
    EXPECT_EQ(one.result, "1-0");

    // Move lines without best-move and search lines give no plies, while the trailer is still
    // read.
    const Measurement none = build_measurement_from_arena_log("A - B, X 1900.??.?? (A00)\n1. e4\n1... e5\n");
    EXPECT_EQ(none.n_plies, 0);
    EXPECT_TRUE(none.plies.empty());
    EXPECT_EQ(none.white, "A");
}

// derive_played_evals pairs each ply with the next one only when that ply is the opponent's. Thus
// "2. d4" gets 0.40 from "2... d5", and the last ply stays underivable but keeps its own best
// evaluation.
TEST(ArenaLogMeasurement, PlayedEvaluationsNeedTheOpponentsNextPly) {
    // Two White move lines in a row (a log with a missing Black line): the first
    // cannot take the other White ply's evaluation as its own.
    const ParsedGame g = parse_arena_log(HEADER + block("1. e4", "e4", "+0.30") + block("2. d4", "d4", "+0.50") +
                                         block("2... d5", "d5", "-0.40"));
    const auto evals = derive_played_evals(g.plies);
    ASSERT_EQ(evals.size(), 3u);
    EXPECT_FALSE(evals[0].derivable);
    EXPECT_FALSE(evals[0].played_eval_pawns);
    EXPECT_TRUE(evals[1].derivable);
    EXPECT_DOUBLE_EQ(*evals[1].played_eval_pawns, 0.40);
    EXPECT_FALSE(evals[2].derivable);
    EXPECT_DOUBLE_EQ(evals[2].best_eval_pawns, -0.40);
}

// An empty string throws ValueError with "Empty log", while a text holding only a newline is read
// as a log without plies.
TEST(ArenaLogInput, EmptyLongAndOddTexts) {
    try {
        parse_arena_log("");
        FAIL() << "an empty log was read";
    } catch (const ValueError& e) {
        EXPECT_STREQ(e.what(), "Empty log");
    }
    EXPECT_TRUE(parse_arena_log("\n").plies.empty());

    // Long lines in the header and in a block, and long runs of what the
    // patterns look for, are read in linear time and do not crash.
    std::string longest(200000, '1');
    std::string repeated;
    while (repeated.size() < 200000) repeated += "Best move (Level: 1958.";
    const std::string log = longest + "\n" + repeated + "\n" + HEADER + "1. e4\n" + repeated + "\n" + longest +
                            "\n  8/8 " + longest + " 1k 1k +0.10\n  Best move (x): " + longest + "\n";
    // A best move 200000 characters long must come through whole, which shows long fields are not
    // cut.
    const ParsedGame g = parse_arena_log(log);
    ASSERT_EQ(g.plies.size(), 1u);
    EXPECT_EQ(g.plies[0].best_move.size(), longest.size());

    std::string big;
    // Blocks are appended in White and Black pairs until the text passes ten million characters,
    // giving tens of thousands of plies.
    for (int move = 1; big.size() < 10'000'000; ++move)
        big += block(std::to_string(move) + ". e4", "e4", "+0.10") + block(std::to_string(move) + "... e5", "e5", "-0.10");
    const Measurement m = build_measurement_from_arena_log(big);
    EXPECT_GT(m.n_plies, 50000);
    // The last ply of even a large log has no reply, so it is "Play".
    EXPECT_EQ(m.plies.back().phase, "Play");
}

// The demo log must yield 61 plies numbered 1 to 61, with only the last marked "Play". The PGN
// rebuilt from the measurement must read without errors and give the same mainline as the shipped
// PGN.
TEST(ArenaLogDemo, ShippedLogReadsAsTheWholeGame) {
    const Measurement m = build_measurement_from_arena_log(read_file(DEMO_DIR + "Fischer_Larsen_Portoroz_1958.log"));
    expect_game(m, {"Fischer, Robert James", "Larsen, Bent", "Portoroz Interzonal", "1958-?\?-?\?", "B77",
                    "Marovant v37", 12});
    ASSERT_EQ(m.n_plies, 61);
    for (int i = 0; i < 61; ++i) {
        EXPECT_EQ(m.plies[i].ply, i + 1);
        EXPECT_EQ(m.plies[i].phase == "Play", i == 60) << "ply " << i + 1;
    }

    const auto shipped = chess::pgn::read_game(read_file(DEMO_DIR + "Fischer_Larsen_Portoroz_1958.pgn"));
    const auto rebuilt = chess::pgn::read_game(measurement_to_pgn(m));
    ASSERT_TRUE(shipped && rebuilt);
    EXPECT_TRUE(rebuilt->errors.empty());
    EXPECT_EQ(shipped->mainline_moves().size(), 61u);
    EXPECT_EQ(rebuilt->mainline_moves(), shipped->mainline_moves());
}

// Runs the writer program on a short PGN with an engine at depth 4 and reads its log back. The
// dotted Date tag returns dashed, and the tags come back in the header fields.
TEST(ArenaLogWriter, WritesALogTheReaderAccepts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pgn = dir.filePath("scholar.pgn");
    const QString log = dir.filePath("scholar.log");
    {
        std::ofstream out(pgn.toStdString());
        out << "[Event \"Test\"]\n[Site \"Here\"]\n[Date \"2020.01.02\"]\n[Round \"1\"]\n[White \"Wh\"]\n"
               "[Black \"Bl\"]\n[Result \"1-0\"]\n[ECO \"C20\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n";
    }
    QProcess writer;
    writer.start(ARENA_LOG_WRITER_BIN,
                 {pgn, log, "--engine", MAROVANT_ENGINE_BIN, "--depth", "4"});
    // waitForFinished returns false on a timeout or if the program did not start; five minutes
    // leaves room for the engine's searches.
    ASSERT_TRUE(writer.waitForFinished(300000));
    // On failure the writer's error output is printed to show why.
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();

    const Measurement m = build_measurement_from_arena_log(read_file(log.toStdString()));
    expect_game(m, {"Wh", "Bl", "Test", "2020-01-02", "C20", "Marovant v37", 4});
    ASSERT_EQ(m.n_plies, 7);
    const char* moves[] = {"e4", "e5", "Qh5", "Nc6", "Bc4", "Nf6", "Qxf7#"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(m.plies[i].played_san, moves[i]);
    // Black's 3...Nf6 allows mate in one, which the engine sees.
    EXPECT_EQ(m.plies[5].assessment, "Very Bad");

    QProcess bad;
    // A missing input PGN must end with a nonzero exit code.
    bad.start(ARENA_LOG_WRITER_BIN, {dir.filePath("missing.pgn"), log});
    ASSERT_TRUE(bad.waitForFinished(60000));
    EXPECT_NE(bad.exitCode(), 0);
}

// The header line is the log's only place for the names, the event and the
// date: a game whose tags it cannot carry is refused rather than written with a
// header the reader misreads.
TEST(ArenaLogWriter, HeaderLineReadsBackOrTheGameIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath("out.log");
    // The lambda writes a PGN with the given tags plus a fixed result and two moves. It removes
    // any earlier log first, so a refused run can be seen to leave no file. It passes the ECO on
    // the command line because the PGN has none.
    const auto run = [&](const std::string& tags, QProcess& writer) {
        const QString pgn = dir.filePath("game.pgn");
        {
            std::ofstream out(pgn.toStdString());
            out << tags << "[Result \"*\"]\n\n1. e4 e5 *\n";
        }
        QFile::remove(log);
        writer.start(ARENA_LOG_WRITER_BIN, {pgn, log, "--engine", MAROVANT_ENGINE_BIN, "--depth", "2", "--eco", "C20"});
        return writer.waitForFinished(300000);
    };

    // "Surname, First name" without an Event tag: the comma of a name is not
    // taken for the one before the event.
    QProcess named;
    ASSERT_TRUE(run("[Date \"1958.?\?.?\?\"]\n[White \"Fischer, Robert James\"]\n[Black \"Larsen, Bent\"]\n", named));
    ASSERT_EQ(named.exitCode(), 0) << named.readAllStandardError().toStdString();
    const Measurement m = build_measurement_from_arena_log(read_file(log.toStdString()));
    // Without an Event tag the event reads back as "?".
    expect_game(m, {"Fischer, Robert James", "Larsen, Bent", "?", "1958-?\?-?\?", "C20", "Marovant v37", 2});
    EXPECT_EQ(m.n_plies, 2);

    // The refused cases are a missing Date tag, a date with only a year, an event holding a comma
    // and a name holding " - ". Each must fail with its message and write no log.
    const struct {
        const char* tags;
        const char* message;
    } refused[] = {
        {"[White \"A\"]\n[Black \"B\"]\n", "four-digit year"},  // no Date tag: "????.??.??"
        {"[Date \"1958\"]\n[White \"A\"]\n[Black \"B\"]\n", "four-digit year"},
        {"[Date \"1958.?\?.?\?\"]\n[Event \"Ch, USA\"]\n[White \"A\"]\n[Black \"B\"]\n", "read back otherwise"},
        {"[Date \"1958.?\?.?\?\"]\n[White \"Smith - Jones\"]\n[Black \"B\"]\n", "read back otherwise"},
    };
    for (const auto& c : refused) {
        QProcess writer;
        ASSERT_TRUE(run(c.tags, writer));
        EXPECT_NE(writer.exitCode(), 0) << c.tags;
        // The error output must contain the given message fragment.
        EXPECT_NE(writer.readAllStandardError().toStdString().find(c.message), std::string::npos) << c.tags;
        EXPECT_FALSE(QFile::exists(log)) << c.tags;
    }
}
