// Input that arrives while the engine searches, seen from the host's side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "uci_pipe.h"

namespace {

using Lines = std::vector<std::string>;

bool starts(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

int count_prefix(const Lines& lines, const char* prefix) {
    int n = 0;
    for (const std::string& l : lines) n += starts(l, prefix);
    return n;
}

// Starts "go infinite" and waits for its first report, so the search is running.
void start_infinite(UciPipe& engine) {
    engine.send("position startpos");
    engine.send("go infinite");
    std::string line;
    ASSERT_TRUE(engine.read_line(line)) << "no report from the search";
    ASSERT_TRUE(starts(line, "info ")) << line;
}

TEST(SearchInput, IsreadyIsAnsweredAtOnceAndStopEndsTheSearch) {
    const TempDir temp;
    const std::string& dir = temp.path;
    {
        UciPipe engine({}, dir);
        start_infinite(engine);
        engine.send("isready");
        Lines seen = engine.read_until("readyok", 5000);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ("readyok", seen.back());
        EXPECT_EQ(0, count_prefix(seen, "bestmove"));
        engine.send("stop");
        seen = engine.read_until("bestmove", 5000);
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(starts(seen.back(), "bestmove ")) << seen.back();
        engine.send("stop");  // idle now: no effect
        engine.send("isready");
        std::string line;
        ASSERT_TRUE(engine.read_line(line));
        EXPECT_EQ("readyok", line);
        engine.close_input();
        EXPECT_EQ(0, engine.wait_exit());
    }
    const std::string log = read_file(dir + "/marovant_uci.log");
    EXPECT_TRUE(std::regex_search(log, std::regex("\\[poll <<<\\] isready\n[0-9:.]+ >>> readyok\n"))) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("\\[poll <<<\\] stop\n"))) << log;
    std::filesystem::remove_all(dir);
}

// Lines sent together with "go" are already read into the engine's buffer
// when the search starts; the search must still see them.
TEST(SearchInput, LinesOfTheSameBurstReachTheSearch) {
    UciPipe engine;
    engine.send("position startpos\ngo infinite\nisready\nstop");
    const Lines seen = engine.read_until("bestmove", 5000);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(starts(seen.back(), "bestmove ")) << seen.back();
    EXPECT_EQ(1, count_prefix(seen, "readyok"));
    engine.close_input();
    EXPECT_EQ(0, engine.wait_exit());
}

TEST(SearchInput, QuitStopsTheSearchAnswersAndEnds) {
    UciPipe engine;
    start_infinite(engine);
    engine.send("quit");
    const Lines rest = engine.read_all(5000);
    ASSERT_FALSE(rest.empty());
    EXPECT_TRUE(starts(rest.back(), "bestmove ")) << rest.back();
    EXPECT_EQ(1, count_prefix(rest, "bestmove"));
    EXPECT_EQ(0, engine.wait_exit(2000));  // ends with its input still open
}

TEST(SearchInput, OtherLinesRunAfterTheSearchInTheirOrder) {
    UciPipe engine;
    start_infinite(engine);
    // More lines than any fixed queue would hold, then a long game line and "stop".
    for (int i = 0; i < 20; ++i) engine.send("d ");
    std::string game = "position startpos moves";
    for (int i = 0; i < 300; ++i) game += " g1f3 g8f6 f3g1 f6g8";
    engine.send(game + " e2e4");
    engine.send("go depth 2");
    engine.send("stop ");  // not "stop": queued, then ignored
    engine.send("stop");
    Lines first = engine.read_until("bestmove", 5000);
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(starts(first.back(), "bestmove ")) << first.back();
    const Lines second = engine.read_until("bestmove", 5000);
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(std::regex_match(second.back(), std::regex("bestmove ([a-h]7[a-h][65]|b8a6|b8c6|g8f6|g8h6)")))
        << second.back();
    engine.send("d");
    const Lines board = engine.read_until("50-move:", 5000);
    ASSERT_FALSE(board.empty());
    EXPECT_EQ("50-move: 0, Hash: 9920ca2c579d60a6", board.back());
    engine.close_input();
    EXPECT_EQ(0, engine.wait_exit());
}

// A "quit" read during a search ends the engine once the searches queued
// ahead of it have answered: each of them stops at its first poll. The input
// stays open, as a host that is still there keeps it.
TEST(SearchInput, QueuedQuitEndsEverySearchAheadOfIt) {
    const std::vector<std::string> bursts[] = {
        {"position startpos", "go depth 2", "go depth 99999", "stop", "quit"},
        {"position startpos", "go movetime 200", "go movetime 60000", "stop", "quit"},
        {"position startpos", "go infinite", "isready", "go depth 99999", "quit"},
    };
    for (const auto& burst : bursts) {
        UciPipe engine;
        std::string text;
        for (const std::string& line : burst) text += (text.empty() ? "" : "\n") + line;
        engine.send(text);
        const Lines out = engine.read_all(10000);
        EXPECT_EQ(2, count_prefix(out, "bestmove")) << burst[2];
        EXPECT_EQ(0, engine.wait_exit(1000)) << burst[2];
    }
}

// A second "stop" that comes after a new "go", while the old search is still
// answering its first, is for the new search: an analysing host sends
// "stop", "position", "go infinite" for every move it is shown.
TEST(SearchInput, StopForAQueuedGoIsKeptForItsSearch) {
    UciPipe engine;
    start_infinite(engine);
    engine.send("stop\nposition startpos moves e2e4\ngo infinite\nstop\nposition startpos moves d2d4\ngo depth 3");
    Lines out = engine.read_until("bestmove", 5000);
    ASSERT_FALSE(out.empty());
    ASSERT_TRUE(starts(out.back(), "bestmove ")) << out.back();
    out = engine.read_until("bestmove", 5000);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(starts(out.back(), "bestmove ")) << "the second infinite search never saw its stop";
    out = engine.read_until("bestmove", 5000);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(starts(out.back(), "bestmove ")) << out.back();
    engine.send("quit");
    EXPECT_EQ(0, engine.wait_exit());
}

// A host that dies leaves our output without a reader: the search stops and
// the engine ends as at "quit", its input still open.
TEST(SearchInput, HostThatHasGoneAwayEndsTheSearchAndTheEngine) {
    const struct { const char* position; const char* go; } cases[] = {
        {"position startpos", "go depth 99999"},
        {"position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "go infinite"},  // mated: waits for "stop"
    };
    for (const auto& c : cases) {
        const TempDir temp;
        const std::string& dir = temp.path;
        {
            UciPipe engine({}, dir);
            engine.send(c.position);
            engine.send(c.go);
            engine.send("isready");
            ASSERT_FALSE(engine.read_until("readyok", 5000).empty()) << c.go;
            engine.close_output();
            EXPECT_EQ(0, engine.wait_exit(10000)) << c.go;
        }
        const std::string log = read_file(dir + "/marovant_uci.log");
        EXPECT_NE(log.find("=== Session end ==="), std::string::npos) << c.go;
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
