// The tablebases as a host sees them: the SyzygyPath option's messages and
// the root's tablebase move, over pipes to the built engine.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "position_helpers.h"
#include "syzygy.h"
#include "tablebase_test_support.h"
#include "tb_probe.h"
#include "tb_registry.h"
#include "uci_pipe.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// SetUp fails each test when the real tables are missing. pair copies both files of one table into
// a folder.
class TablebaseUci : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tablebases_present()) << "no Syzygy tables in " << tablebase_folder();
    }
    static void pair(const TempFolder& folder, const std::string& table) {
        folder.copy_table(table + ".rtbw");
        folder.copy_table(table + ".rtbz");
    }
};

TEST_F(TablebaseUci, UnpairedFoldersAreRefusedWithTheirFileNamed) {
    TempFolder paired, only_wdl, only_dtz, empty;
    pair(paired, "KQvK");
    only_wdl.copy_table("KQvK.rtbw");
    only_dtz.copy_table("KQvK.rtbz");
    const struct { std::string value; Lines out; } cases[] = {
        {only_wdl.path,
         {"info string Syzygy disabled: unpaired tablebase file KQvK.rtbw (missing KQvK.rtbz) in " + only_wdl.path,
          "readyok"}},
        {only_dtz.path,
         {"info string Syzygy disabled: unpaired tablebase file KQvK.rtbz (missing KQvK.rtbw) in " + only_dtz.path,
          "readyok"}},
        {paired.path, {"readyok"}},
        {empty.path, {"readyok"}},
        {empty.path + "/nowhere", {"readyok"}},
        {paired.path + ";" + empty.path, {"readyok"}},
        {"<empty>", {"readyok"}},
    };
    // All cases run in one engine process. Each value is followed by "isready", so every case ends
    // in "readyok" and the expected lines simply concatenate in order.
    std::vector<std::string> input;
    Lines expected;
    for (const auto& c : cases) {
        input.insert(input.end(), {"setoption name SyzygyPath value " + c.value, "isready"});
        expected.insert(expected.end(), c.out.begin(), c.out.end());
    }
    EXPECT_EQ(run_engine(input), expected);
}

TEST_F(TablebaseUci, IncompleteFilesAreReportedAndTheEngineGoesOn) {
    TempFolder folder;
    pair(folder, "KQvK");
    folder.copy_table("KRvK.rtbz");
    // A WDL file cut to 192 bytes is reported once as incomplete, and the engine still answers
    // readyok.
    folder.write("KRvK.rtbw", read_file(tablebase_folder() + "/KRvK.rtbw").substr(0, 192));
    EXPECT_EQ(run_engine({"setoption name SyzygyPath value " + folder.path, "isready"}),
              (Lines{"info string Incomplete tablebase file KRvK.rtbw", "readyok"}));
}

TEST_F(TablebaseUci, DirectoriesAndFifosNamedLikeTablesDoNotHang) {
    TempFolder folder;
    pair(folder, "KQvK");
    fs::create_directory(folder.path + "/KNvK.rtbw");
    fs::create_directory(folder.path + "/KNvK.rtbz");
    ASSERT_EQ(::mkfifo((folder.path + "/KBvK.rtbw").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder.path + "/KBvK.rtbz").c_str(), 0600), 0);
    UciPipe engine;
    engine.send("setoption name SyzygyPath value " + folder.path);
    engine.send("isready");
    // The 5000 ms timeout turns a hang on a FIFO into a failure instead of a stuck test.
    EXPECT_EQ(engine.read_until("readyok", 5000), Lines{"readyok"});
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

// The replies to "go" on each of `fens` in one engine, after SyzygyPath was
// set to each of `options` in turn: the lines after "readyok", cut after
// every "bestmove".
std::vector<Lines> go_replies(const std::vector<std::string>& options, const std::vector<std::string>& fens,
                              const std::string& go = "go depth 3", const std::vector<std::string>& setup = {}) {
    // Setup commands go before the SyzygyPath options, so settings such as MultiPV are in force
    // before the tables load.
    std::vector<std::string> input = setup;
    for (const std::string& value : options) input.push_back("setoption name SyzygyPath value " + value);
    input.push_back("isready");
    for (const std::string& fen : fens) {
        input.push_back("position fen " + fen);
        input.push_back(go);
    }
    const Lines out = run_engine(input);
    std::vector<Lines> replies(1);
    // Collection starts at the first "readyok", skips further "readyok" lines, and opens a new
    // group after each bestmove. Without any "readyok", the loop collects nothing.
    for (auto line = std::find(out.begin(), out.end(), "readyok"); line != out.end(); ++line) {
        if (*line == "readyok") continue;
        replies.back().push_back(*line);
        if (line->rfind("bestmove", 0) == 0) replies.emplace_back();
    }
    // The group opened after the last bestmove is empty and is dropped. With no bestmove at all,
    // the result is empty.
    replies.pop_back();
    return replies;
}

Lines go_reply(const std::vector<std::string>& options, const std::string& fen) {
    const std::vector<Lines> replies = go_replies(options, {fen});
    return replies.empty() ? Lines{} : replies[0];
}

// True only when there is at least one "info depth" line, no line mentions tbhits, and the last
// line is a bestmove.
bool searched_normally(const Lines& reply) {
    bool info = false;
    for (const std::string& line : reply) {
        if (line.find("tbhits") != std::string::npos) return false;
        info |= line.rfind("info depth", 0) == 0;
    }
    return info && !reply.empty() && reply.back().rfind("bestmove ", 0) == 0;
}

// The two lines of the prober's root move, the move checked to be legal, with
// the score the host should see.
Lines tablebase_lines(const std::string& fen, const std::string& score) {
    // The expected lines are built in this process from the same tables. The prober's move is
    // checked to be legal in the engine's own position.
    syzygy_init(tablebase_folder());
    Position pos = position_from(fen);
    TbPosition tb;
    EXPECT_TRUE(tb_position_from(pos, tb, true)) << fen;
    const std::string move = tb_move_text(syzygy_probe_root(tb));
    EXPECT_NE(find_move(pos, move), NO_MOVE) << fen;
    return {"info depth 1 seldepth 1 score " + score + " nodes 1 tbhits 1 pv " + move, "bestmove " + move};
}

// The root's line carries the tables' verdict on the scale of the search's
// own tablebase scores (a win is 30871, "mate 65").
TEST_F(TablebaseUci, CoveredRootsPlayTheTablebaseMoveWithItsScore) {
    const struct { const char* fen; const char* score; const char* move; } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "mate 65", nullptr},   // KRvK
        {"8/8/8/8/8/2k5/8/KQ6 w - - 0 1", "mate 65", nullptr},    // KQvK
        {"4K3/8/8/8/8/8/8/r3k3 w - - 0 1", "mate -65", nullptr},  // KvKR
        {"8/8/8/8/8/8/8/KQ5k b - - 0 1", "mate -65", nullptr},    // lost, in check now
        {"k7/8/1K6/8/8/8/8/6Q1 w - - 0 1", "mate 1", "g1g8"},     // the tables' move mates at once
        {"8/6P1/7k/8/6K1/8/2r5/8 w - - 0 1", "cp 0", "g7g8n"},    // only the knight promotion draws
        {"8/8/8/3pP3/8/8/8/K6k w - d6 0 1", "mate 65", "e5d6"},   // en passant wins
        {"8/8/3k4/8/8/3K4/R7/7r b - - 0 1", "cp 0", nullptr},     // KRvKR
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", "cp 0", nullptr},       // bare kings
        {"8/8/8/8/8/8/3P4/K6k w - e3 0 1", "mate 65", "d2d3"},    // never the bogus d2e3
        {"4k3/8/8/8/8/8/8/R3K3 w - - 80 60", "cp 0", nullptr},    // the mate comes too late for the clock
    };
    std::vector<std::string> fens;
    for (const auto& c : cases) fens.push_back(c.fen);
    // All positions are sent to one engine, and each reply must match the in-process tablebase
    // lines. Where a move is listed, the prober's choice is checked as well.
    const std::vector<Lines> replies = go_replies({tablebase_folder()}, fens);
    ASSERT_EQ(replies.size(), fens.size());
    for (std::size_t i = 0; i < fens.size(); ++i) {
        const Lines expected = tablebase_lines(cases[i].fen, cases[i].score);
        EXPECT_EQ(replies[i], expected) << cases[i].fen;
        if (cases[i].move) {
            EXPECT_EQ(expected[1], std::string("bestmove ") + cases[i].move) << cases[i].fen;
        }
    }
}

TEST_F(TablebaseUci, RootAnswerIsOneLineWhateverMultiPv) {
    const std::string fen = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
    // Even with MultiPV 3, a covered root answers with the single tablebase line and its bestmove.
    EXPECT_EQ(go_replies({tablebase_folder()}, {fen}, "go depth 3", {"setoption name MultiPV value 3"}),
              std::vector<Lines>{tablebase_lines(fen, "mate 65")});
}

// The engine plays both sides from a won root; each answer must be legal and
// keep the win until the loser is mated.
TEST_F(TablebaseUci, PlayingItsOwnMovesTheEngineMates) {
    // The tables are loaded in this process too, so each position reached can be verified
    // independently of the engine.
    syzygy_init(tablebase_folder());
    for (const std::string fen : {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "8/8/8/8/8/k7/4P3/4K3 w - - 0 1"}) {
        UciPipe engine;
        engine.send("setoption name SyzygyPath value " + tablebase_folder());
        Position pos = position_from(fen);
        std::string moves;
        bool mated = false;
        // The whole move list is sent again each ply. substr(9) drops the "bestmove " prefix.
        for (int ply = 0; ply < 150 && !mated; ++ply) {
            engine.send("position fen " + fen + (moves.empty() ? "" : " moves" + moves));
            engine.send("go depth 2");
            const Lines reply = engine.read_until("bestmove");
            ASSERT_FALSE(reply.empty()) << fen;
            const std::string move = reply.back().substr(9);
            const Move m = find_move(pos, move);
            ASSERT_NE(m, NO_MOVE) << fen << " ply " << ply << ": " << reply.back();
            make_move(pos, m);
            moves += " " + move;
            TbPosition tb;
            ASSERT_TRUE(tb_position_from(pos, tb, false));
            int success;
            const int wdl = syzygy_probe_wdl(tb, success);
            // After the winner's move at ply 0 the loser is to move, so the WDL is -2 on even
            // plies and 2 on odd ones.
            ASSERT_EQ(wdl, ply % 2 ? 2 : -2) << fen << " after" << moves;
            mated = syzygy_probe_root(tb) == TB_RESULT_CHECKMATE;
        }
        EXPECT_TRUE(mated) << fen << moves;
        engine.send("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
    }
}

// Castling rights, five pieces, or a position outside the registered tables all send the root to a
// normal search. The last case shows that a later empty folder drops the earlier tables.
TEST_F(TablebaseUci, RootsOutsideTheTablesAreSearched) {
    TempFolder three, none;
    pair(three, "KQvK");
    pair(three, "KRvK");
    const struct { std::vector<std::string> options; const char* fen; } cases[] = {
        {{tablebase_folder()}, "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"},             // castling rights
        {{tablebase_folder()}, "4k3/8/8/8/8/8/8/RN2K2R w - - 0 1"},           // five pieces
        {{three.path}, "8/8/4k3/8/8/8/4K3/4R2r w - - 0 1"},                   // four pieces, tables of three
        {{three.path, none.path}, "8/8/8/8/8/2k5/8/KQ6 w - - 0 1"},  // replaced by no tables
    };
    for (const auto& c : cases) EXPECT_TRUE(searched_normally(go_reply(c.options, c.fen))) << c.fen;
}

// An unpaired folder switches probing off, and a following "<empty>" does not switch it back on.
// "<empty>" after a good folder keeps its tables.
TEST_F(TablebaseUci, RefusedFoldersSwitchProbingOffButEmptyValuesKeepIt) {
    TempFolder good, unpaired;
    pair(good, "KQvK");
    unpaired.copy_table("KRvK.rtbw");
    const std::string kqk = "8/8/8/8/8/2k5/8/KQ6 w - - 0 1";
    EXPECT_TRUE(searched_normally(go_reply({good.path, unpaired.path}, kqk)));
    EXPECT_TRUE(searched_normally(go_reply({good.path, unpaired.path, "<empty>"}, kqk)));
    EXPECT_EQ(go_reply({good.path, "<empty>"}, kqk), tablebase_lines(kqk, "mate 65"));
}

TEST_F(TablebaseUci, MatedAndStalematedRootsAnswerWithoutATablebaseLine) {
    // A mated or stalemated root gets only "bestmove 0000", with no info line.
    EXPECT_EQ(go_replies({tablebase_folder()}, {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}),
              (std::vector<Lines>{{"bestmove 0000"}, {"bestmove 0000"}}));
}

TEST_F(TablebaseUci, DamagedTableFallsBackToTheSearch) {
    TempFolder folder;
    folder.copy_table("KQvK.rtbz");
    folder.copy_with_wrong_magic("KQvK.rtbw");
    const Lines reply = go_reply({folder.path}, "8/8/8/8/8/2k5/8/KQ6 w - - 0 1");
    // The corruption is reported exactly once in the reply, and the search still returns a legal
    // move.
    EXPECT_EQ(std::count(reply.begin(), reply.end(), "info string Corrupted tablebase file KQvK.rtbw"), 1);
    ASSERT_FALSE(reply.empty());
    Position pos = position_from("8/8/8/8/8/2k5/8/KQ6 w - - 0 1");
    EXPECT_NE(find_move(pos, reply.back().substr(9)), NO_MOVE) << reply.back();
}

TEST_F(TablebaseUci, InfiniteAnalysisOfACoveredRootWaitsForStop) {
    UciPipe engine;
    engine.send("setoption name SyzygyPath value " + tablebase_folder());
    engine.send("position fen 8/8/8/8/8/2k5/8/KQ6 w - - 0 1");
    engine.send("go infinite");
    std::string line;
    bool early = false;
    // For 400 ms the engine must not print a bestmove. Each read waits at most 100 ms, so the loop
    // ends on time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < until)
        if (engine.read_line(line, 100)) early |= line.rfind("bestmove", 0) == 0;
    EXPECT_FALSE(early) << "bestmove before stop";
    engine.send("stop");
    const Lines rest = engine.read_until("bestmove", 5000);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back().rfind("bestmove ", 0), 0u);
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

}  // namespace
