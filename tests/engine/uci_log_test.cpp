#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "uci_log.h"
#include "uci_pipe.h"

namespace {

const std::string TS = "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{3}";
const std::string SESSION_START =
    "\n=== Session start (Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] "
    "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n";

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

TEST(UciLog, AnUnwritableLogLeavesTheDialogueAlone) {
    const std::string dir = make_temp_dir();
    std::filesystem::create_directory(dir + "/marovant_uci.log");
    EXPECT_EQ(std::vector<std::string>{"readyok"}, run_engine({"isready"}, dir));
    std::filesystem::remove_all(dir);
}

}  // namespace
