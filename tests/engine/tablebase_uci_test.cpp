// The tablebases as a host sees them: the SyzygyPath option's messages and
// the root's tablebase move, over pipes to the built engine.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tablebase_test_support.h"
#include "uci_pipe.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class TablebaseUci : public ::testing::Test {
protected:
    void SetUp() override {
        if (tablebase_folder().empty()) GTEST_SKIP() << "no Syzygy tables in " MAROVANT_SHARED_DATA "/syzygy";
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
    for (const auto& c : cases)
        EXPECT_EQ(run_engine({"setoption name SyzygyPath value " + c.value, "isready"}), c.out) << c.value;
}

TEST_F(TablebaseUci, IncompleteFilesAreReportedAndTheEngineGoesOn) {
    TempFolder folder;
    pair(folder, "KQvK");
    folder.copy_table("KRvK.rtbz");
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
    EXPECT_EQ(engine.read_until("readyok", 5000), Lines{"readyok"});
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

}  // namespace
