// The rules library and the engine share no code, so counting the same move trees with both
// catches a fault in either: positions from seeded random play, split by first move.
#include "chesslib/board.h"
#include "chesslib/perft.h"
#include "command_output.h"
#include "common/standard_positions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

namespace {

#ifdef MAROVANT_ENGINE_BIN

// Runs the engine on a command script in a scratch folder (it writes its log where it runs)
// and returns what it printed.
std::string run_engine(const std::string& script) {
    char dir[] = "/tmp/chesslib_perftXXXXXX";
    if (!mkdtemp(dir)) return "";
    std::string input = std::string(dir) + "/commands.txt";
    std::ofstream(input) << script;
    std::string command = std::string("cd ") + dir + " && '" + MAROVANT_ENGINE_BIN + "' < commands.txt 2>/dev/null";
    std::string out = command_output(command);
    std::system((std::string("rm -rf ") + dir).c_str());
    return out;
}

// "move: count" lines of each "perft" answer, one map per position.
std::vector<std::map<std::string, std::uint64_t>> parse_divides(const std::string& output) {
    std::vector<std::map<std::string, std::uint64_t>> out(1);
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        auto colon = line.find(": ");
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        std::uint64_t value = std::strtoull(line.c_str() + colon + 2, nullptr, 10);
        if (key == "Total") out.emplace_back();
        else if (chess::Move::from_uci(key)) out.back()[key] = value;
    }
    out.pop_back();
    return out;
}

TEST(EnginePerft, SameSplitAsTheEngineOnRandomPositions) {
    std::mt19937 rng(31337);
    std::vector<chess::Board> positions;
    const char* starts[] = {test_positions::START, test_positions::KIWIPETE, test_positions::POSITION_3};
    while (positions.size() < 24) {
        chess::Board b = *chess::Board::from_fen(starts[positions.size() % 3]);
        int plies = 4 + rng() % 60;
        for (int i = 0; i < plies && !b.legal_moves().empty(); ++i) {
            auto moves = b.legal_moves();
            b.push(moves[rng() % moves.size()]);
        }
        if (!b.legal_moves().empty()) positions.push_back(b);
    }
    std::string script;
    for (const auto& b : positions) script += "position fen " + b.fen(chess::EpField::Always) + "\nperft 3\n";
    script += "quit\n";
    auto divides = parse_divides(run_engine(script));
    ASSERT_EQ(divides.size(), positions.size()) << "the engine did not answer every perft";

    for (std::size_t i = 0; i < positions.size(); ++i) {
        std::map<std::string, std::uint64_t> ours;
        for (const auto& m : positions[i].legal_moves()) {
            chess::Board after = positions[i];
            after.push(m);
            ours[m.uci()] = chess::perft(after, 2);
        }
        EXPECT_EQ(ours, divides[i]) << positions[i].fen(chess::EpField::Always);
    }
}

#else

TEST(EnginePerft, SameSplitAsTheEngineOnRandomPositions) { GTEST_SKIP() << "the engine is not part of this build"; }

#endif

} // namespace
