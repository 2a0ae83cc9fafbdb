// Searching as a host sees it: "go" in its forms, input during a search, the
// book, and the answers at odd roots.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "uci_pipe.h"

namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Keeps only lines starting "info depth ", so other info output is not counted as an iteration.
Lines info_lines(const Lines& out) {
    Lines info;
    for (const std::string& l : out)
        if (starts_with(l, "info depth ")) info.push_back(l);
    return info;
}

// Returns the text between " pv " and the next space. When the move is the last word, find gives
// npos and substr takes the rest of the line.
std::string first_pv_move(const std::string& info) {
    const auto at = info.find(" pv ");
    return at == std::string::npos ? "" : info.substr(at + 4, info.find(' ', at + 4) - at - 4);
}

// The replies of one engine run, split after each "bestmove" line.
std::vector<Lines> searches(const Lines& input) {
    // Begins with one empty group. Each bestmove line closes its group and opens a new one, so
    // pop_back drops the final group, which holds only lines that came after the last bestmove.
    std::vector<Lines> out(1);
    for (const std::string& l : run_engine(input)) {
        out.back().push_back(l);
        if (starts_with(l, "bestmove")) out.emplace_back();
    }
    out.pop_back();
    return out;
}

long elapsed_ms(Clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// One search's reply with the time it took on the wall and in the engine's own
// processor time, which a loaded machine cannot stretch as it stretches the wall's.
struct TimedSearch {
    Lines out;
    long wall_ms = 0;
    long cpu_ms = -1;  // -1 when the engine's processor time cannot be read
};

// Processor time is read before go is sent and after bestmove arrives. cpu_ms stays -1 if either
// reading fails, and callers check for that before comparing.
TimedSearch timed_search(UciPipe& engine, const std::string& go) {
    TimedSearch search;
    const long cpu_before = engine.cpu_ms();
    const auto start = Clock::now();
    engine.send(go);
    search.out = engine.read_until("bestmove");
    search.wall_ms = elapsed_ms(start);
    const long cpu_after = engine.cpu_ms();
    if (cpu_before >= 0 && cpu_after >= 0) search.cpu_ms = cpu_after - cpu_before;
    return search;
}

TEST(SearchDialogue, DepthSearchPrintsOneLinePerIterationAndItsMove) {
    const Lines out = run_engine({"position startpos", "go depth 5"});
    const Lines info = info_lines(out);
    ASSERT_EQ(info.size(), 5u);
    const std::regex format(
        "^info depth \\d+ seldepth \\d+ score (cp|mate) -?\\d+ nodes \\d+ nps \\d+ time \\d+ pv( [a-h][1-8][a-h][1-8][nbrq]?)+$");
    for (std::size_t i = 0; i < info.size(); ++i) {
        EXPECT_TRUE(std::regex_match(info[i], format)) << info[i];
        EXPECT_TRUE(starts_with(info[i], "info depth " + std::to_string(i + 1) + " ")) << info[i];
    }
    ASSERT_FALSE(out.empty());
    // The answer must be the first move of the deepest line's pv.
    EXPECT_EQ(out.back(), "bestmove " + first_pv_move(info.back()));
}

TEST(SearchDialogue, MatesAreReportedAsMovesToMate) {
    const struct { const char* fen; const char* score; const char* best; } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "score mate 1 ", "bestmove a1a8"},
        {"7k/8/6KQ/8/8/8/8/8 b - - 0 1", "score mate -1 ", "bestmove h8g8"},
    };
    Lines input;
    // Both positions go to one engine run; searches() then splits the replies at each bestmove.
    for (const auto& c : cases) input.insert(input.end(), {std::string("position fen ") + c.fen, "go depth 4"});
    const std::vector<Lines> out = searches(input);
    ASSERT_EQ(out.size(), std::size(cases));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Lines info = info_lines(out[i]);
        ASSERT_FALSE(info.empty()) << cases[i].fen;
        EXPECT_NE(info.back().find(cases[i].score), std::string::npos) << info.back();
        EXPECT_EQ(out[i].back(), cases[i].best);
    }
}

TEST(SearchDialogue, RootsWithoutAMoveAnswerNullMoveAlone) {
    Lines input;
    // The third position has no pieces at all, and it must also answer 0000 without any info line.
    for (const char* fen : {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "8/8/8/8/8/8/8/8 w - - 0 1"})
        input.insert(input.end(), {std::string("position fen ") + fen, "go depth 3"});
    EXPECT_EQ(run_engine(input), Lines(3, "bestmove 0000"));
}

TEST(SearchDialogue, RepeatedRootIsSearchedNormally) {
    const Lines out = run_engine({"position startpos moves g1f3 g8f6 f3g1 f6g8", "go depth 4"});
    const Lines info = info_lines(out);
    ASSERT_EQ(info.size(), 4u);
    EXPECT_EQ(out.back(), "bestmove " + first_pv_move(info.back()));
}

TEST(SearchDialogue, MultiPvLines) {
    const std::vector<Lines> out = searches({"setoption name MultiPV value 3", "position startpos", "go depth 2",
                                             "setoption name MultiPV value 300", "go depth 1"});
    ASSERT_EQ(out.size(), 2u);
    const Lines info = info_lines(out[0]);
    ASSERT_EQ(info.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NE(info[i].find(" multipv " + std::to_string(i % 3 + 1) + " score "), std::string::npos) << info[i];
    // MultiPV 300 from the start position is capped at its twenty legal moves.
    EXPECT_EQ(info_lines(out[1]).size(), 20u) << "every legal move gets a line";
}

TEST(SearchDialogue, LimitsThatEndTheSearchWithoutStop) {
    const struct { const char* what; Lines lines; } cases[] = {
        {"node limit", {"position startpos", "go nodes 20000"}},
        {"depth beyond the tables", {"position fen 8/8/8/8/8/2k5/8/K7 w - - 0 1", "go depth 200"}},
        {"tiny clocks", {"position startpos", "go wtime 10 btime 10"}},
        {"move time of 5 ms", {"position startpos", "go movetime 5"}},
        {"small table", {"setoption name Hash value 1", "position startpos", "go depth 6"}},
    };
    // One process serves every case in turn, so later cases run with the options set by earlier
    // ones, such as Hash 1.
    UciPipe engine;
    for (const auto& c : cases) {
        for (const std::string& l : c.lines) engine.send(l);
        const Lines out = engine.read_until("bestmove", 20000);
        ASSERT_FALSE(out.empty()) << c.what;
        EXPECT_TRUE(starts_with(out.back(), "bestmove ")) << c.what;
        EXPECT_NE(out.back(), "bestmove 0000") << c.what;
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(SearchDialogue, TinyClockIsNeverOverrun) {
    UciPipe engine;
    engine.send("position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6");
    engine.send("isready");
    engine.read_until("readyok");
    // The position is confirmed with isready before timing starts, so setting it up is not
    // counted.
    const TimedSearch search = timed_search(engine, "go wtime 10 btime 10");
    const Lines& out = search.out;
    // The engine plans 10 ms; a host that allots that little still needs its
    // answer at once.
    ASSERT_GE(search.cpu_ms, 0) << "no processor time for the engine";
    EXPECT_LT(search.cpu_ms, 200);
    ASSERT_FALSE(out.empty());
    EXPECT_NE(out.back(), "bestmove 0000");
    const Lines info = info_lines(out);
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(out.back(), "bestmove " + first_pv_move(info.back()));
}

TEST(SearchDialogue, MoveTimeIsUsedButNotExceeded) {
    UciPipe engine;
    engine.send("position startpos");
    engine.send("isready");
    engine.read_until("readyok");
    const TimedSearch search = timed_search(engine, "go movetime 300");
    ASSERT_FALSE(search.out.empty());
    EXPECT_TRUE(starts_with(search.out.back(), "bestmove "));
    // The lower bound uses wall time and the upper bound processor time, since load can only
    // stretch wall time.
    EXPECT_GE(search.wall_ms, 280) << "the search keeps thinking until its time is nearly used";
    ASSERT_GE(search.cpu_ms, 0) << "no processor time for the engine";
    EXPECT_LT(search.cpu_ms, 600) << "and answers when it is used";
}

TEST(SearchDialogue, InfiniteSearchAnswersOnlyAfterStop) {
    UciPipe engine;
    // A tiny tree finishes every depth at once, and a mated root has nothing
    // to search: the answer must still wait for "stop".
    for (const char* fen : {"8/8/8/8/8/2k5/8/K7 w - - 0 1", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"}) {
        engine.send(std::string("position fen ") + fen);
        engine.send("go infinite");
        // The sleep gives the search time to finish every depth it can reach. isready must still
        // be answered while the answer waits, with no bestmove before stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        engine.send("isready");
        Lines out = engine.read_until("readyok");
        ASSERT_FALSE(out.empty()) << fen;
        EXPECT_EQ(out.back(), "readyok");
        for (const std::string& l : out) EXPECT_FALSE(starts_with(l, "bestmove")) << fen;
        engine.send("stop");
        out = engine.read_until("bestmove");
        ASSERT_FALSE(out.empty()) << fen;
        EXPECT_TRUE(starts_with(out.back(), "bestmove ")) << fen;
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(SearchDialogue, LinesDuringASearchRunAfterItInOrder) {
    UciPipe engine;
    engine.send("position startpos");
    engine.send("go infinite");
    // These lines arrive while the infinite search is running. They must be queued and run after
    // stop, so the second reply is a depth-3 search after 1.e4.
    engine.send("position startpos moves e2e4");
    engine.send("go depth 3");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    engine.send("stop");
    Lines first = engine.read_until("bestmove");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(starts_with(first.back(), "bestmove "));
    Lines second = engine.read_until("bestmove");
    const Lines info = info_lines(second);
    ASSERT_EQ(info.size(), 3u) << "the queued depth-3 search of the new position";
    const std::string reply = first_pv_move(info.back());
    // The second character of a move is its source rank, so a black reply moves from rank 7 or 8.
    EXPECT_TRUE(reply[1] == '7' || reply[1] == '8') << "black answers 1.e4: " << reply;
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(SearchDialogue, QuitDuringASearchAnswersThenExits) {
    UciPipe engine;
    engine.send("position startpos");
    engine.send("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // quit during a search must still produce the pending bestmove before the process exits with
    // status 0.
    engine.send("quit");
    const Lines out = engine.read_until("bestmove");
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(starts_with(out.back(), "bestmove "));
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(SearchDialogue, HostClosingItsInputEndsAnInfiniteSearch) {
    UciPipe engine;
    engine.send("position startpos");
    engine.send("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Closing the engine's input must end the infinite search just as quit does.
    engine.close_input();
    const Lines out = engine.read_until("bestmove", 5000);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(starts_with(out.back(), "bestmove "));
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(SearchDialogue, BenchLogsItsSearchesWithoutBrokenLines) {
    const TempDir temp;
    const std::string& dir = temp.path;
    // The engine runs with the arguments "bench 6" in a temporary folder, and the log is read back
    // from that folder.
    UciPipe engine({"bench", "6"}, dir);
    engine.close_input();
    const Lines out = engine.read_all();
    EXPECT_EQ(engine.wait_exit(), 0);
    ASSERT_GE(out.size(), 5u);
    // The fourth line from the end is the depth line of the bench summary.
    EXPECT_EQ(out[out.size() - 4], "Depth   : 6");
    const std::string log = read_file(dir + "/marovant_uci.log");
    EXPECT_NE(log.find(" >>> info depth 6 "), std::string::npos);
    EXPECT_NE(log.find(" >>> bestmove "), std::string::npos);
    EXPECT_EQ(log.find("[PV-"), std::string::npos) << "every line the search found replays legally";
}

class BookDialogue : public ::testing::Test {
protected:
    const TempDir dir_;
    std::string path_;
    void SetUp() override {
        // Writes a single 16-byte record to book.bin in a temporary folder, which each test names
        // with BookFile.
        path_ = dir_.path + "/book.bin";
        // The start position's one entry: e2e4, weight 1.
        const unsigned char entry[16] = {0x46, 0x3B, 0x96, 0x18, 0x16, 0x91, 0xFC, 0x9C, 0x03, 0x1C, 0x00, 0x01};
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(entry), 16);
    }
};

TEST_F(BookDialogue, BookMoveIsAnsweredAtOnceWithoutInfo) {
    // The first run sets only BookFile and is answered from the book at once. The second sets
    // OwnBook to "True" after it and is searched instead.
    EXPECT_EQ(run_engine({"setoption name BookFile value " + path_, "position startpos", "go wtime 60000 btime 60000"}),
              Lines{"bestmove e2e4"});
    const Lines off = run_engine({"setoption name BookFile value " + path_, "setoption name OwnBook value True",
                                  "position startpos", "go depth 2"});
    EXPECT_EQ(info_lines(off).size(), 2u) << "only a lower-case true switches the book on";
}

TEST_F(BookDialogue, InfiniteSearchNeverTakesTheBook) {
    UciPipe engine;
    engine.send("setoption name BookFile value " + path_);
    engine.send("position startpos");
    engine.send("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    engine.send("stop");
    const Lines out = engine.read_until("bestmove");
    // Even with the book file set, go infinite must search and print info lines rather than answer
    // at once.
    EXPECT_FALSE(info_lines(out).empty());
}

// Only a regular file is opened: a FIFO would block the engine for ever.
TEST_F(BookDialogue, BookThatIsNoRegularFileIsRefusedAtOnce) {
    const std::string fifo = dir_.path + "/book.fifo";
    // mkfifo creates a named pipe at the book path. isready must still come back, and the search
    // that follows runs without a book.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    UciPipe engine;
    engine.send("setoption name OwnBook value false");
    engine.send("setoption name BookFile value " + fifo);
    engine.send("isready");
    const Lines ready = engine.read_until("readyok", 5000);
    ASSERT_FALSE(ready.empty());
    EXPECT_EQ(ready.back(), "readyok");
    engine.send("position startpos");
    engine.send("go depth 2");
    EXPECT_EQ(info_lines(engine.read_until("bestmove", 5000)).size(), 2u) << "searched: no book";
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST_F(BookDialogue, BadBookFileLeavesTheBookOff) {
    // The extra byte means the file is no longer a whole number of 16-byte records. With OwnBook
    // on, the engine must still search and give two info lines at depth 2.
    std::ofstream(path_, std::ios::binary | std::ios::app).put('\0');  // 17 bytes
    const Lines out = run_engine({"setoption name OwnBook value true", "setoption name BookFile value " + path_,
                                  "position startpos", "go depth 2"});
    EXPECT_EQ(info_lines(out).size(), 2u);
}

}  // namespace
