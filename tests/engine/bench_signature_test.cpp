// The engine's signature: the node total that `marovant bench` prints at its
// default depth. It changes only when the search or the evaluation changes;
// such a change updates BENCH_SIGNATURE here and the README's quote in the
// same commit, with "Bench: <total>" in the commit message.
#include <gtest/gtest.h>

#include <string>

#include "uci_pipe.h"

namespace {

constexpr const char* BENCH_SIGNATURE = "210959";

std::string nodes_line(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (line.rfind("Nodes   : ", 0) == 0) return line;
    return "";
}

TEST(BenchSignature, BenchWithItsInputClosedSearchesTheSignatureNodeTotal) {
    // Run as `marovant bench </dev/null`: a line waiting on the input would
    // end a search early and change the total.
    const TempDir dir;
    UciPipe engine({"bench"}, dir.path);
    engine.close_input();
    const std::vector<std::string> out = engine.read_all(300000);
    EXPECT_EQ(engine.wait_exit(), 0);
    EXPECT_EQ(nodes_line(out), std::string("Nodes   : ") + BENCH_SIGNATURE)
        << "a search or evaluation change updates BENCH_SIGNATURE and the README, with \"Bench: N\" in the commit";
}

TEST(BenchSignature, ReadmeQuotesTheSignature) {
    const std::string readme = read_file(MAROVANT_SOURCE_DIR "/README.md");
    ASSERT_FALSE(readme.empty());
    EXPECT_NE(readme.find(std::string("    Nodes   : ") + BENCH_SIGNATURE + "\n"), std::string::npos)
        << "README.md's bench block does not show \"Nodes   : " << BENCH_SIGNATURE << "\"";
}

}  // namespace
