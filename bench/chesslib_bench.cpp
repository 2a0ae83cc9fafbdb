// Speed of the rules library: move generation, SAN text, PGN scanning and parsing.
//
// The PGN benchmarks use a generated file of random games with comments, NAGs and side lines.
// When Debian's pgn-extract is on PATH, BM_PgnExtractReadsSameFile times it on the very same
// file, so the two bytes/second figures give the ratio directly.
#include "chesslib/board.h"
#include "chesslib/perft.h"
#include "chesslib/pgn.h"
#include "common/standard_positions.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace {

void BM_Perft(benchmark::State& state) {
    auto board = *chess::Board::from_fen(test_positions::KIWIPETE);
    std::uint64_t nodes = 0;
    for (auto _ : state) nodes += chess::perft(board, 4);
    state.SetItemsProcessed(static_cast<std::int64_t>(nodes));
}
BENCHMARK(BM_Perft)->Unit(benchmark::kMillisecond);

// Positions from random play, with their legal moves, for the SAN benchmarks.
struct SanCorpus {
    std::vector<chess::Board> boards;
    std::vector<std::vector<chess::Move>> moves;
    std::vector<std::vector<std::string>> sans;
    SanCorpus() {
        std::mt19937 rng(1);
        chess::Board b;
        for (int i = 0; i < 400; ++i) {
            auto legal = b.legal_moves();
            if (legal.empty() || b.halfmove_clock() > 60) {
                b = chess::Board();
                continue;
            }
            boards.push_back(*chess::Board::from_fen(b.fen()));
            moves.push_back(legal);
            std::vector<std::string> s;
            for (const auto& m : legal) s.push_back(b.san(m));
            sans.push_back(s);
            b.push(legal[rng() % legal.size()]);
        }
    }
};

const SanCorpus& san_corpus() {
    static const SanCorpus c;
    return c;
}

void BM_SanWrite(benchmark::State& state) {
    const auto& c = san_corpus();
    std::int64_t n = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < c.boards.size(); ++i)
            for (const auto& m : c.moves[i]) {
                benchmark::DoNotOptimize(c.boards[i].san(m));
                ++n;
            }
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_SanWrite)->Unit(benchmark::kMillisecond);

void BM_SanParse(benchmark::State& state) {
    const auto& c = san_corpus();
    std::int64_t n = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < c.boards.size(); ++i)
            for (const auto& s : c.sans[i]) {
                benchmark::DoNotOptimize(c.boards[i].parse_san(s));
                ++n;
            }
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_SanParse)->Unit(benchmark::kMillisecond);

// A multi-game PGN text of random games, about 2 MB.
const std::string& pgn_corpus() {
    static const std::string text = [] {
        std::mt19937 rng(99);
        std::string out;
        for (int g = 0; g < 3000; ++g) {
            chess::Board b;
            int plies = 40 + rng() % 120;
            for (int i = 0; i < plies; ++i) {
                auto legal = b.legal_moves();
                if (legal.empty()) break;
                b.push(legal[rng() % legal.size()]);
            }
            chess::Game game = chess::Game::from_board(b);
            game.headers.set("Event", "Generated " + std::to_string(g));
            game.headers.set("White", "Player " + std::to_string(rng() % 500));
            game.headers.set("Black", "Player " + std::to_string(rng() % 500));
            game.headers.set("Result", b.result(true) == "*" ? "1/2-1/2" : b.result(true));
            int k = 0;
            for (chess::GameNode* n : game.mainline()) {
                if (++k % 17 == 0) n->comment = "[%clk 0:10:0" + std::to_string(k % 10) + "] a short remark";
                if (k % 23 == 0) n->nags.insert(1 + k % 6);
                if (k % 29 == 0 && n->parent()) {
                    auto alternatives = n->parent()->board().legal_moves();
                    for (const auto& m : alternatives)
                        if (m != n->move()) {
                            n->parent()->add_variation(m, "side line");
                            break;
                        }
                }
            }
            out += chess::pgn::write(game);
            out += '\n';
        }
        return out;
    }();
    return text;
}

void BM_PgnScan(benchmark::State& state) {
    const std::string& text = pgn_corpus();
    std::size_t games = 0;
    for (auto _ : state) games = chess::pgn::scan(text).size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["games"] = static_cast<double>(games);
}
BENCHMARK(BM_PgnScan)->Unit(benchmark::kMillisecond);

void BM_PgnParse(benchmark::State& state) {
    const std::string& text = pgn_corpus();
    std::int64_t games = 0;
    for (auto _ : state) {
        chess::pgn::Reader reader(text);
        while (auto g = reader.read_game()) ++games;
    }
    state.SetItemsProcessed(games);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PgnParse)->Unit(benchmark::kMillisecond);

void BM_PgnWrite(benchmark::State& state) {
    auto games = chess::pgn::read_games(pgn_corpus().substr(0, 200000));
    std::int64_t n = 0;
    for (auto _ : state)
        for (const auto& g : games) {
            benchmark::DoNotOptimize(chess::pgn::write(g));
            ++n;
        }
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_PgnWrite)->Unit(benchmark::kMillisecond);

// One game whose header holds N distinct tags: the time grows linearly in N.
void BM_PgnManyTagHeader(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < state.range(0); ++i) text += "[Tag" + std::to_string(i) + " \"value\"]\n";
    text += "\n1. e4 *\n";
    for (auto _ : state) {
        chess::pgn::Reader reader(text);
        benchmark::DoNotOptimize(reader.read_headers());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PgnManyTagHeader)->Arg(20000)->Arg(80000)->Arg(300000)->Unit(benchmark::kMillisecond);

// Comments that reach lines opening a tag pair, in files of about N games: the time grows
// linearly in N. Each such comment is read both as a quote and as left open, each reading only
// as far as the game in which the quote's "}" falls. Left open, before a whole game with a
// result, or before one without a result whose tags and ";" comment hold a "}"; closed, one
// comment quoting every header; and quotes whose prose holds a ";", each followed by a brace
// left open.
void read_every_game(benchmark::State& state, const std::string& text) {
    std::int64_t games = 0;
    for (auto _ : state) {
        chess::pgn::Reader reader(text);
        while (reader.read_game()) ++games;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["games"] = static_cast<double>(games) / static_cast<double>(state.iterations());
}

void BM_PgnManyOpenBraces(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < state.range(0); i += 2)
        text += "[Event \"Open\"]\n\n1. e4 e5 {left open\n[Event \"Whole\"]\n\n1. d4 d5 2. c4 e6 1-0\n\n";
    read_every_game(state, text);
}
BENCHMARK(BM_PgnManyOpenBraces)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

void BM_PgnManyOpenBracesBeforeGamesWithoutResults(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < state.range(0); i += 2)
        text += "[Event \"Open\"]\n\n1. e4 e5 {left open\n[Event \"No result\"]\n[Annotator \"smile :-}\"]\n\n"
                "1. d4 d5 2. c4 e6 ; a } here\n\n";
    read_every_game(state, text);
}
BENCHMARK(BM_PgnManyOpenBracesBeforeGamesWithoutResults)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

void BM_PgnClosedCommentQuotingManyHeaders(benchmark::State& state) {
    std::string text = "[Event \"Quoting\"]\n\n1. e4 {the headers:\n";
    for (int i = 0; i < state.range(0); ++i) text += "[Event \"Quoted\"]\n[White \"Someone\"]\n";
    text += "} e5 *\n";
    read_every_game(state, text);
}
BENCHMARK(BM_PgnClosedCommentQuotingManyHeaders)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

void BM_PgnQuotesThenOpenBraces(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < state.range(0); ++i)
        text += "[Event \"Quoting\"]\n\n1. e4 e5 { quoting\n[Event \"Q\"]\nWhite was better; a draw } 2. Nf3 Nc6 "
                "{left open\n";
    read_every_game(state, text);
}
BENCHMARK(BM_PgnQuotesThenOpenBraces)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

// N games, each with a brace left open, then a single "}": every comment reads as left open.
// After the "}" comes a game of 300 plies, which no decision reads; or the 300 plies go on from
// the "}" itself, the moves each decision reads both ways (the time still grows linearly in N,
// 300 plies a reading).
std::string open_braces_before_one_late_brace(int games, bool moves_after_brace) {
    std::string text;
    for (int i = 0; i < games; ++i) text += "[Event \"Open\"]\n\n1. e4 e5 {left open\n\n";
    chess::Game long_game;
    long_game.headers.set("Event", "Long");
    chess::GameNode* node = &long_game;
    for (const char* uci : {"e2e4", "e7e5"}) node = node->add_variation(*chess::Move::from_uci(uci));
    for (int i = 0; i < 75; ++i)
        for (const char* uci : {"g1f3", "b8c6", "f3g1", "c6b8"}) node = node->add_variation(*chess::Move::from_uci(uci));
    std::string written = chess::pgn::write(long_game);
    if (moves_after_brace) written = written.substr(written.find("2. Nf3"));
    return text + "}\n\n" + written;
}

void BM_PgnOpenBracesBeforeOneLateBrace(benchmark::State& state) {
    read_every_game(state, open_braces_before_one_late_brace(static_cast<int>(state.range(0)), false));
}
BENCHMARK(BM_PgnOpenBracesBeforeOneLateBrace)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

void BM_PgnOpenBracesBeforeOneLateBraceAndMoves(benchmark::State& state) {
    read_every_game(state, open_braces_before_one_late_brace(static_cast<int>(state.range(0)), true));
}
BENCHMARK(BM_PgnOpenBracesBeforeOneLateBraceAndMoves)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Games as web pages give them, N games or lines: games without tags between paragraphs of prose
// that speak of moves (each paragraph is passed over once), one game whose moves have a line of
// prose between every two moves, and a run of N "(" before a first move. The time grows linearly
// in N.
void BM_PgnProseBetweenGames(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < state.range(0); ++i)
        text += "1. e4 e5 2. Nf3 Nc6\n\nWhite played e4 and Black answered with c5. After 1. e4 e5 2. Nf3 Nc6 "
                "3. Bb5 we reach the Spanish; 1. d4 was played too. Great game! * * *\n\n";
    read_every_game(state, text);
}
BENCHMARK(BM_PgnProseBetweenGames)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_PgnProseLinesAmongMoves(benchmark::State& state) {
    std::string text = "[Event \"Lines\"]\n\n";
    for (int i = 0; i < state.range(0); ++i)
        text += (i % 4 == 0 ? "1. Nf3 Nf6\n" : i % 4 == 1 ? "2. Ng1 Ng8\n" : "") +
                std::string("Both knights go back, as in 1. e4 e5 2. Nf3 Nc6 and so on.\n");
    text += "*\n";
    read_every_game(state, text);
}
BENCHMARK(BM_PgnProseLinesAmongMoves)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

// N games with the markup copies leave around the moves: e-mail quote marks, HTML tags and
// entities, emphasis, a code fence, forum tags, a line of stars, clock times and figurines. The
// markup is looked at only where a byte that can begin it stands; the time grows linearly in N.
void BM_PgnMarkupAroundMoves(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < state.range(0); ++i)
        text += "> [Event \"Club\"]\n>\n> <p>1.&nbsp;e4 (9:58) e5 <b>2. Nf3</b> **Nc6**<br>\n> 3. \u2657b5 a6 +0.3\n>\n"
                "> * * *\n>\n```pgn\n[pgn]4. Ba4 Nf6 5. O-O Be7[/pgn]\n```\n> 6. Re1 b5 7. Bb3 d6 \u00BD-\u00BD</p>\n\n";
    read_every_game(state, text);
}
BENCHMARK(BM_PgnMarkupAroundMoves)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_PgnParenthesesBeforeAFirstMove(benchmark::State& state) {
    const std::string text = std::string(static_cast<std::size_t>(state.range(0)), '(') + " 1. c4 *\n";
    read_every_game(state, text);
}
BENCHMARK(BM_PgnParenthesesBeforeAFirstMove)->Arg(100000)->Arg(400000)->Arg(1600000)->Unit(benchmark::kMillisecond);

// Lines that hold only "(", NAGs or a rule of dashes, N of them with no game after them, and N
// paragraphs that each hold only a comment among a game's moves: each run is looked through once,
// so the time grows linearly in N.
void BM_PgnMarkLinesWithoutAGame(benchmark::State& state) {
    std::string text = "Notes on the round.\n";
    for (int i = 0; i < state.range(0); ++i) text += i % 3 == 0 ? "(\n" : i % 3 == 1 ? "$1 $14\n" : "----\n";
    read_every_game(state, text);
}
BENCHMARK(BM_PgnMarkLinesWithoutAGame)->Arg(50000)->Arg(200000)->Arg(800000)->Unit(benchmark::kMillisecond);

void BM_PgnCommentParagraphsAmongMoves(benchmark::State& state) {
    std::string text = "1. e4 e5\n\n";
    for (int i = 0; i < state.range(0); ++i) text += "{a note on the position}\n\n";
    text += "2. Nf3 Nc6 *\n";
    read_every_game(state, text);
}
BENCHMARK(BM_PgnCommentParagraphsAmongMoves)->Arg(20000)->Arg(80000)->Arg(320000)->Unit(benchmark::kMillisecond);

// One line of prose citing N short lines of moves, each stopping at words: each run and the words
// after it are looked at once, so the time grows linearly in N.
void BM_PgnCitedLinesInOneLine(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < state.range(0); ++i) text += "After 1. e4 e5 2. Nf3 Nc6 3. Bb5 we reach the Spanish, and ";
    read_every_game(state, text + "so on.\n");
}
BENCHMARK(BM_PgnCitedLinesInOneLine)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

// The same file through pgn-extract (reading and checking every game, writing nothing), timed
// by the wall clock around the child process.
void BM_PgnExtractReadsSameFile(benchmark::State& state) {
    // Debian installs it under /usr/games, which is often not on PATH.
    std::string program = "/usr/games/pgn-extract";
    if (!std::ifstream(program)) program = "pgn-extract";
    if (std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) != 0) {
        state.SkipWithError("pgn-extract is not installed");
        return;
    }
    const std::string path = "/tmp/chesslib_bench_corpus.pgn";
    {
        std::ofstream out(path, std::ios::binary);
        out << pgn_corpus();
    }
    const std::string command = program + " -s -o /dev/null " + path + " 2>/dev/null";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("pgn-extract failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pgn_corpus().size()));
    std::remove(path.c_str());
}
BENCHMARK(BM_PgnExtractReadsSameFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
