#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "uci_log.h"
#include "uci_pipe.h"

namespace {

const std::string TS = "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{3}";
const std::string SESSION_DATE =
    "(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] "
    "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}";
const std::string SESSION_START = "\n=== Session start " + SESSION_DATE + "\n";

// The log functions keep one file per process, so the whole story is one test.
TEST(UciLog, WritesStampedLinesCutsOutputAndClosesOnce) {
    const std::string dir = make_temp_dir();
    const std::string here = std::filesystem::current_path();
    ASSERT_EQ(0, chdir(dir.c_str()));
    log_input_line("<<<", "");
    log_input_line("[poll <<<]", "isready");
    log_output_line(nullptr);
    log_output_line((std::string(1500, 'a') + "\r\n").c_str());
    log_output_line("bestmove e2e4\r");
    log_close();
    log_input_line("<<<", "after the end");
    ASSERT_EQ(0, chdir(here.c_str()));

    const std::string text = read_file(dir + "/marovant_uci.log");
    const std::regex expected(SESSION_START + TS + " <<< \n" + TS + " \\[poll <<<\\] isready\n" + TS + " >>> a{1023}\n" +
                              TS + " >>> bestmove e2e4\n=== Session end ===\n\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
    std::filesystem::remove_all(dir);
}

TEST(UciLog, RecordsTheDialogueAndAppendsRuns) {
    const std::string dir = make_temp_dir();
    run_engine({"uci", "isready", "", "d", "perft 1", "isready\r", "quit"}, dir);
    run_engine({"isready"}, dir);
    const std::string text = read_file(dir + "/marovant_uci.log");
    const std::string session = TS + " <<< uci\n" + TS + " <<< isready\n" + TS + " <<< \n" + TS + " <<< d\n" + TS +
                                " <<< perft 1\n" + TS + " <<< isready\n" + TS + " <<< quit\n=== Session end ===\n\n";
    const std::string second = TS + " <<< isready\n=== Session end ===\n\n";
    EXPECT_TRUE(std::regex_match(text, std::regex(SESSION_START + session + SESSION_START + second))) << text;
    std::filesystem::remove_all(dir);
}

// The milliseconds since midnight of a "hh:mm:ss.mmm" stamp, or -1 when the
// text does not start with one.
long stamp_ms(const std::string& line) {
    int h, m, s, ms;
    char blank;
    if (line.size() < 13 || std::sscanf(line.c_str(), "%2d:%2d:%2d.%3d%c", &h, &m, &s, &ms, &blank) != 5 ||
        blank != ' ')
        return -1;
    return ((h * 60L + m) * 60 + s) * 1000 + ms;
}

long local_ms_now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    const long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return ((parts.tm_hour * 60L + parts.tm_min) * 60 + parts.tm_sec) * 1000 + ms;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The GUI names the folder of the log (its data folder); an engine run on its own, or with the
// variable empty, writes it in its working folder.
TEST(UciLog, TheLogGoesToTheFolderTheEnvironmentNames) {
    struct Case {
        const char* what;
        std::string variable;  // "" for none
        bool in_named_folder;
    };
    const TempDir named;
    const Case cases[] = {
        {"no variable", "", false},
        {"an empty variable", "MAROVANT_UCI_LOG_DIR=", false},
        {"a folder", "MAROVANT_UCI_LOG_DIR=" + named.path, true},
        {"a folder with a slash", "MAROVANT_UCI_LOG_DIR=" + named.path + "/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir cwd;
        std::filesystem::remove(named.path + "/marovant_uci.log");
        {
            UciPipe engine({}, cwd.path, MAROVANT_ENGINE_BIN,
                           c.variable.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.variable});
            engine.send("isready");
            engine.read_until("readyok");
            engine.send("quit");
            EXPECT_EQ(engine.wait_exit(), 0);
        }
        EXPECT_EQ(std::filesystem::exists(named.path + "/marovant_uci.log"), c.in_named_folder);
        EXPECT_EQ(std::filesystem::exists(cwd.path + "/marovant_uci.log"), !c.in_named_folder);
    }
    EXPECT_EQ(log_path(nullptr), "marovant_uci.log");
    EXPECT_EQ(log_path("/data/MAROVANT"), "/data/MAROVANT/marovant_uci.log");
}

// The log is a pipe that nobody reads until the engine has answered, as a
// disk that holds writes back would be: the answers still come, and once the
// pipe is read every line is there, in order, stamped when it was made.
TEST(UciLog, AStalledLogHoldsUpNoAnswerAndLosesNoLine) {
    const std::string dir = make_temp_dir();
    const std::string fifo = dir + "/marovant_uci.log";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // Open for reading first, so that the engine's open for writing succeeds.
    const int log = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(log, 0);
    const std::unique_ptr<const int, void (*)(const int*)> closes_log(&log, [](const int* fd) { close(*fd); });
    // The smallest pipe, so that a few lines fill it while the engine's
    // input still takes them all.
    ASSERT_GT(fcntl(log, F_SETPIPE_SZ, 4096), 0);

    // Three lines, each larger than the log's pipe holds.
    const std::vector<std::string> long_lines = {std::string(8000, 'a'), std::string(8000, 'b'),
                                                 std::string(8000, 'c')};
    std::string bestmove;
    long answered_ms = 0;
    {
        UciPipe engine({}, dir);
        for (const std::string& line : long_lines) engine.send(line);
        engine.send("position startpos");
        engine.send("go depth 4");
        const std::vector<std::string> search = engine.read_until("bestmove");
        ASSERT_FALSE(search.empty());
        bestmove = search.back();
        ASSERT_EQ(0u, bestmove.rfind("bestmove ", 0)) << bestmove;
        engine.send("isready");
        ASSERT_EQ(std::vector<std::string>{"readyok"}, engine.read_until("readyok"));

        // Every line so far was made before this moment; the log has taken
        // a few of them.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        answered_ms = local_ms_now();
        engine.send("quit");
        ASSERT_EQ(0, fcntl(log, F_SETFL, 0));
        std::string text;
        char chunk[65536];
        for (ssize_t n; (n = read(log, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
        EXPECT_EQ(0, engine.wait_exit());

        std::vector<std::string> lines = split_lines(text);
        ASSERT_GE(lines.size(), 4u) << text.substr(0, 300);
        EXPECT_EQ("", lines[0]);
        EXPECT_EQ(0u, lines[1].rfind("=== Session start ", 0)) << lines[1];
        EXPECT_EQ((std::vector<std::string>{"=== Session end ===", ""}),
                  std::vector<std::string>(lines.end() - 2, lines.end()));
        // The stamps are checked unless the run went past midnight.
        const bool same_day = stamp_ms(lines[2]) <= answered_ms;
        std::vector<std::string> said;
        long previous = -1;
        for (std::size_t i = 2; i + 2 < lines.size(); ++i) {
            const long at = stamp_ms(lines[i]);
            ASSERT_GE(at, 0) << lines[i].substr(0, 80);
            said.push_back(lines[i].substr(13));
            if (same_day) {
                EXPECT_GE(at, previous) << lines[i].substr(0, 80);
                if (said.back() != "<<< quit") {
                    EXPECT_LT(at, answered_ms) << lines[i].substr(0, 80);
                }
            }
            previous = at;
        }
        std::vector<std::string> expected;
        for (const std::string& line : long_lines) expected.push_back("<<< " + line);
        expected.push_back("<<< position startpos");
        expected.push_back("<<< go depth 4");
        std::size_t next = 0;
        for (; next < expected.size() && next < said.size(); ++next) EXPECT_EQ(expected[next], said[next]);
        std::size_t infos = 0;
        while (next < said.size() && said[next].rfind(">>> info depth ", 0) == 0) ++next, ++infos;
        EXPECT_EQ(4u, infos);
        const std::vector<std::string> tail(said.begin() + static_cast<long>(std::min(next, said.size())), said.end());
        EXPECT_EQ((std::vector<std::string>{">>> " + bestmove, "<<< isready", "<<< quit"}), tail);
    }
    std::filesystem::remove_all(dir);
}

constexpr int BURSTS = 10, LINES_PER_BURST = 1000, NUMBERED_LINES = BURSTS * LINES_PER_BURST;

// Bursts of lines that the engine takes in and logs, each numbered and naming
// the engine, each burst ending in a short search.
void send_numbered_bursts(UciPipe& engine, int k) {
    const std::string head = "setoption name LogCheck value engine " + std::to_string(k) + " line ";
    for (int burst = 0; burst < BURSTS; ++burst) {
        std::string lines;
        for (int i = 0; i < LINES_PER_BURST; ++i) lines += head + std::to_string(burst * LINES_PER_BURST + i) + "\n";
        engine.send(lines + "position startpos\ngo depth 4");
    }
    engine.send("quit");
}

// A line the engines of that test log, whole: nothing cut off, nothing of
// another line inside it.
bool is_whole_line(const std::string& line) {
    static const std::string move = "[a-h][1-8][a-h][1-8][qrbn]?";
    static const std::string info = "info depth [0-9]+ seldepth [0-9]+ score (cp|mate) -?[0-9]+ nodes [0-9]+ "
                                    "nps [0-9]+ time [0-9]+ pv( " + move + ")+";
    static const std::string said = "setoption name LogCheck value engine [0-9] line [0-9]+|isready|position startpos|"
                                    "go depth 4|quit|bestmove " + move + "|" + info;
    static const std::regex whole("|=== Session start " + SESSION_DATE + "|=== Session end ===|" + TS +
                                  " (<<<|\\[poll <<<\\]|\\[queue <<<\\]|>>>) (" + said + ")");
    return std::regex_match(line, whole);
}

// Where `numbers` first departs from 0, 1, 2, ... count - 1, or -1 when it is
// just that.
long first_departure(const std::vector<int>& numbers, int count) {
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] != static_cast<int>(i)) return static_cast<long>(i);
    return numbers.size() == static_cast<std::size_t>(count) ? -1 : static_cast<long>(numbers.size());
}

// Engines that run in one folder share its log, as in a match of the engine
// against itself. Each of three is sent bursts of its own numbered lines, far
// more at once than the 4 KB its log once wrote in one piece, while the
// others write too: every line of the log comes out whole, and each engine's
// lines in the order it was sent them.
TEST(UciLog, EnginesSharingOneLogWriteWholeLinesInTheirOrder) {
    constexpr int ENGINES = 3;
    const TempDir dir;
    std::vector<std::unique_ptr<UciPipe>> engines;
    for (int k = 0; k < ENGINES; ++k)
        engines.push_back(std::make_unique<UciPipe>(std::vector<std::string>(), dir.path));
    // All are ready before any burst, so that their bursts overlap.
    for (const auto& engine : engines) {
        engine->send("isready");
        ASSERT_EQ(std::vector<std::string>{"readyok"}, engine->read_until("readyok"));
    }
    std::vector<std::thread> senders;
    for (int k = 0; k < ENGINES; ++k) senders.emplace_back(send_numbered_bursts, std::ref(*engines[k]), k);
    for (std::thread& sender : senders) sender.join();
    for (const auto& engine : engines) EXPECT_EQ(0, engine->wait_exit(30000));

    const std::regex numbered(".{12} (<<<|\\[poll <<<\\]|\\[queue <<<\\]) setoption .* engine ([0-9]) line ([0-9]+)");
    // Per engine, the numbers as they were read, those read while a search
    // ran, and those the queue ran after it.
    std::vector<std::vector<int>> received(ENGINES), polled(ENGINES), queued(ENGINES);
    std::size_t broken = 0, sessions = 0;
    for (const std::string& line : split_lines(read_file(dir.path + "/marovant_uci.log"))) {
        if (!is_whole_line(line)) {
            if (++broken <= 5) ADD_FAILURE() << "not a whole line: " << line.substr(0, 120);
            continue;
        }
        sessions += line == "=== Session end ===";
        std::smatch m;
        if (!std::regex_match(line, m, numbered)) continue;
        const int k = std::stoi(m[2]), number = std::stoi(m[3]);
        (m[1] == "[queue <<<]" ? queued : received)[k].push_back(number);
        if (m[1] == "[poll <<<]") polled[k].push_back(number);
    }
    EXPECT_EQ(0u, broken);
    EXPECT_EQ(static_cast<std::size_t>(ENGINES), sessions);
    for (int k = 0; k < ENGINES; ++k) {
        EXPECT_EQ(-1, first_departure(received[k], NUMBERED_LINES)) << "engine " << k;
        EXPECT_TRUE(polled[k] == queued[k])
            << "engine " << k << ": " << polled[k].size() << " lines read during a search, " << queued[k].size()
            << " run from the queue";
    }
}

TEST(UciLog, AnUnwritableLogLeavesTheDialogueAlone) {
    const std::string dir = make_temp_dir();
    std::filesystem::create_directory(dir + "/marovant_uci.log");
    EXPECT_EQ(std::vector<std::string>{"readyok"}, run_engine({"isready"}, dir));
    std::filesystem::remove_all(dir);
}

}  // namespace
