// Finding, pairing, registering and mapping table files, and refusing
// damaged ones without crashing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>

#include "attacks.h"
#include "syzygy.h"
#include "tablebase_test_support.h"
#include "tb_decode.h"
#include "tb_probe.h"
#include "tb_registry.h"

namespace {

namespace fs = std::filesystem;

// Each test needs the real tables and fails at once without them. TearDown calls syzygy_init("")
// because the registry read through tb_largest, tb_paths and tb_hash is global, and an empty value
// leaves no tables registered (largest 0), so one test's tables never reach the next.
class TablebaseFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tablebases_present()) << "no Syzygy tables in " << tablebase_folder();
    }
    void TearDown() override { syzygy_init(""); }
};

// Every name from tb_all_table_names is turned into a position, named back with tb_table_name, and
// keyed under both colourings. The test then checks the total count, the pawnless count and the
// count of colour-symmetric signatures, and that no two signatures share a key.
TEST(TablebaseNames, RegistryCoversEverySignatureOnce) {
    const auto names = tb_all_table_names();
    int pawnless = 0, symmetric = 0;
    std::set<std::uint64_t> keys;
    for (const std::string& name : names) {
        // The comparison is 1 when the name holds no 'P', so this counts the pawnless signatures.
        pawnless += name.find('P') == std::string::npos;
        const TbPosition p = [&] {
            // One piece per letter on distinct squares, first side white.
            TbPosition q;
            // Pieces take squares 8, 9, 10 and so on in letter order. The 'v' only switches side
            // and skips the increment, so "KQvK" gives a white king on 8, a white queen on 9 and a
            // black king on 10. Any letter other than K, Q, R, B or N is treated as a pawn.
            int sq = 8, side = 0;
            for (char c : name) {
                if (c == 'v') { side = 1; continue; }
                const std::uint64_t b = std::uint64_t(1) << sq++;
                (side ? q.black : q.white) |= b;
                (c == 'K' ? q.kings : c == 'Q' ? q.queens : c == 'R' ? q.rooks : c == 'B' ? q.bishops
                 : c == 'N' ? q.knights : q.pawns) |= b;
            }
            return q;
        }();
        EXPECT_EQ(tb_table_name(p, false), name);
        // A signature counts as symmetric when swapping colours leaves its key unchanged, as for
        // KRvKR.
        const std::uint64_t key = tb_material_key(p, false), swapped = tb_material_key(p, true);
        symmetric += key == swapped;
        keys.insert(key);
        keys.insert(swapped);
    }
    EXPECT_EQ(names.size(), 1511u);
    EXPECT_EQ(pawnless, 650);
    EXPECT_EQ(symmetric, 20);
    // Each name inserts two keys, but a symmetric one inserts the same key twice, so the set grows
    // by one for it. Any collision between different signatures would leave the set smaller than 2
    // * names - symmetric.
    EXPECT_EQ(keys.size(), 2 * names.size() - symmetric);  // no two signatures share a key
}

TEST_F(TablebaseFiles, LargestTableFollowsTheFolders) {
    TempFolder only_kqk, empty;
    only_kqk.copy_table("KQvK.rtbw");
    only_kqk.copy_table("KQvK.rtbz");
    // The folder with only KQvK gives 3 and the full folder gives 4. A missing folder, "" and
    // "<empty>" give 0. In the last case the empty first folder does not stop KQvK being found in
    // the second.
    const struct { std::string value; int largest; } cases[] = {
        {only_kqk.path, 3}, {empty.path, 0}, {tablebase_folder(), 4}, {empty.path + "/missing", 0},
        {"", 0}, {"<empty>", 0}, {empty.path + ";" + only_kqk.path, 3},
    };
    for (const auto& c : cases) {
        syzygy_init(c.value);
        EXPECT_EQ(tb_largest, c.largest) << c.value;
    }
}

// Empty segments are dropped, including leading and trailing ones. Spaces are kept as part of the
// folder name.
TEST_F(TablebaseFiles, FolderListsSplitAtSemicolons) {
    const struct { std::string value; std::vector<std::string> folders; } cases[] = {
        {"A;B", {"A", "B"}}, {"A;;B", {"A", "B"}}, {";A", {"A"}}, {"A;", {"A"}}, {" A", {" A"}},
    };
    for (const auto& c : cases) {
        syzygy_init(c.value);
        EXPECT_EQ(tb_paths, c.folders) << c.value;
    }
}

TEST_F(TablebaseFiles, FirstFolderHoldingAFileWins) {
    TempFolder a, b;
    a.copy_table("KQvK.rtbw");
    a.copy_table("KQvK.rtbz");
    b.copy_table("KRvK.rtbw");
    b.copy_table("KRvK.rtbz");
    // The first folder wins, so B's garbage KQvK.rtbw is never opened and KQvK probes still
    // succeed. KRvK, held only in B, is still found there.
    b.write("KQvK.rtbw", "not a table");  // shadowed by A's copy
    syzygy_init(a.path + ";" + b.path);
    int success;
    EXPECT_EQ(syzygy_probe_wdl(tb_from_fen("8/8/8/8/8/2k5/8/KQ6 w"), success), 2);
    EXPECT_EQ(success, 1);
    EXPECT_EQ(syzygy_probe_wdl(tb_from_fen("4k3/8/8/8/8/8/8/R3K3 w"), success), 2);
    EXPECT_EQ(success, 1);
}

TEST_F(TablebaseFiles, NewFoldersReplaceTheOldTables) {
    TempFolder a, b;
    for (const char* f : {"KQvK.rtbw", "KQvK.rtbz"}) a.copy_table(f);
    for (const char* f : {"KRvK.rtbw", "KRvK.rtbz"}) b.copy_table(f);
    const TbPosition kqk = tb_from_fen("8/8/8/8/8/2k5/8/KQ6 w");
    const TbPosition krk = tb_from_fen("4k3/8/8/8/8/8/8/R3K3 w");
    syzygy_init(a.path);
    // The KQvK files are mapped before the switch, so the test covers dropping tables that were
    // already in use, not just ones never opened.
    EXPECT_NE(syzygy_probe_root(kqk), TB_RESULT_FAILED);  // maps both KQvK files
    syzygy_init(b.path);
    int success;
    syzygy_probe_wdl(kqk, success);
    EXPECT_EQ(success, 0);
    EXPECT_NE(syzygy_probe_root(krk), TB_RESULT_FAILED);
}

TEST_F(TablebaseFiles, BothColouringsFindOneRecord) {
    syzygy_init(tablebase_folder());
    const TbPosition kq_kr = tb_from_fen("8/8/8/8/8/8/8/KQ1kr3 w");
    // KQvKR must be found under both colourings' keys, and both keys must lead to the same table
    // record.
    EXPECT_NE(tb_find_slot(tb_material_key(kq_kr, false)).table, nullptr);
    EXPECT_EQ(tb_find_slot(tb_material_key(kq_kr, false)).table, tb_find_slot(tb_material_key(kq_kr, true)).table);
    const TbPosition kr_kr = tb_from_fen("8/8/8/8/8/8/8/KR1kr3 w");
    EXPECT_EQ(tb_material_key(kr_kr, false), tb_material_key(kr_kr, true));
    // For the symmetric KRvKR, whose two keys are equal, exactly one hash slot may point at its
    // table.
    int slots = 0;
    for (const TbHashSlot& s : tb_hash) slots += s.table == tb_find_slot(tb_material_key(kr_kr, false)).table;
    EXPECT_EQ(slots, 1);
}

TEST_F(TablebaseFiles, IncompleteFilesAreReportedAndLeftOut) {
    TempFolder folder;
    for (const char* f : {"KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbz"}) folder.copy_table(f);
    const std::string krk = read_file(tablebase_folder() + "/KRvK.rtbw");
    // The DTZ file of KQvK is also cut, by 16 bytes, so both kinds of file are checked as
    // incomplete.
    folder.write("KRvK.rtbw", krk.substr(0, 192));  // a multiple of 64 bytes
    const std::string kqk_dtz = read_file(tablebase_folder() + "/KQvK.rtbz");
    folder.write("KQvK.rtbz", kqk_dtz.substr(0, kqk_dtz.size() - 16));

    // Both streams are captured before syzygy_init because incomplete files are reported during
    // registration. Only the KRvK.rtbw message is checked on stderr.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    syzygy_init(folder.path);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("info string Incomplete tablebase file KRvK.rtbw\n"), std::string::npos) << out;
    EXPECT_NE(out.find("info string Incomplete tablebase file KQvK.rtbz\n"), std::string::npos) << out;
    EXPECT_NE(err.find("Incomplete tablebase file KRvK.rtbw\n"), std::string::npos) << err;

    int success;
    syzygy_probe_wdl(tb_from_fen("4k3/8/8/8/8/8/8/R3K3 w"), success);
    EXPECT_EQ(success, 0) << "KRvK has no usable WDL file";
    const TbPosition kqk = tb_from_fen("8/8/8/8/8/2k5/8/KQ6 w");
    EXPECT_EQ(syzygy_probe_wdl(kqk, success), 2);
    EXPECT_EQ(success, 1) << "KQvK keeps its WDL file";
    // The DTZ file was left out of the registry, so the root probe fails even though WDL probes of
    // the same table succeed.
    EXPECT_EQ(syzygy_probe_root(kqk), TB_RESULT_FAILED) << "but has no DTZ file";
}

TEST_F(TablebaseFiles, WrongMagicIsReportedOnceAndTheSlotFails) {
    TempFolder folder;
    folder.copy_table("KQvK.rtbz");
    folder.copy_with_wrong_magic("KQvK.rtbw");
    syzygy_init(folder.path);
    const TbPosition kqk = tb_from_fen("8/8/8/8/8/2k5/8/KQ6 w");
    int success;
    // The capture starts after syzygy_init, so the corruption is reported at the first probe that
    // maps the file, not at registration.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    syzygy_probe_wdl(kqk, success);
    EXPECT_EQ(success, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Corrupted table.\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "info string Corrupted tablebase file KQvK.rtbw\n");
    // Only stderr is captured again: a second probe of the failed slot must print nothing, which
    // shows the report happens once.
    testing::internal::CaptureStderr();
    syzygy_probe_wdl(kqk, success);
    EXPECT_EQ(success, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Files of the right size and magic whose contents do not fit: the table is
// refused like one with a wrong magic, never read beyond its end.
TEST_F(TablebaseFiles, DamagedContentsAreRefused) {
    // KQvKR.rtbw is damaged in three ways, each refused with a single stderr message and a failed
    // probe.
    const std::string original = read_file(tablebase_folder() + "/KQvKR.rtbw");
    std::string header_ff = original;
    for (int i = 5; i <= 40; ++i) header_ff[i] = '\xFF';
    const struct { const char* what; std::string bytes; } cases[] = {
        {"cut by 64 bytes", original.substr(0, original.size() - 64)},
        {"only the first 80 bytes", original.substr(0, 80)},
        {"bytes 5-40 set to 0xFF", header_ff},
    };
    TempFolder folder;
    folder.copy_table("KQvKR.rtbz");
    for (const auto& c : cases) {
        folder.write("KQvKR.rtbw", c.bytes);
        // Each case re-registers the folder, so the newly written file is mapped from scratch.
        syzygy_init(folder.path);
        int success;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        syzygy_probe_wdl(tb_from_fen("8/8/3k4/8/8/2r5/8/KQ6 w"), success);
        // stdout is captured only to keep it out of the test log; its contents are not checked.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Corrupted table.\n") << c.what;
        EXPECT_EQ(success, 0) << c.what;
    }
}

// A DTZ file with a constant sub-table and value maps, written by hand: the
// maps turn the stored 0 into each result's own value, 16-bit or byte-wide,
// doubled unless the flags say the distance is kept in plies.
std::string constant_dtz_file(std::uint8_t flags, const std::vector<int>& map_values) {
    std::string f = {'\xD7', '\x66', '\x0C', '\xA5', 0};
    f += {0, TB_KING, TB_QUEEN, TB_KING + 8};  // order, then the piece codes
    f += '\0';                                // even offset
    f += {static_cast<char>(flags), 0};       // constant sub-table
    // Bit 16 of the flags selects the wide form. Each map entry is then a leading 1, a 0 and a
    // little-endian 16-bit value, so 300 becomes 1, 0, 44, 1. Otherwise an entry is a leading 1
    // and one byte.
    const bool wide = flags & 16;
    for (int v : map_values) {
        if (wide) f += {1, 0, static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
        else f += {1, static_cast<char>(v)};
    }
    // The content is at most 5 + 4 + 1 + 2 + 4 * 4 = 28 bytes, so the resize always pads and never
    // cuts.
    f.resize(80, '\0');  // 16 modulo 64
    return f;
}

// Worked example for the first case: the maps 7, 9, 11, 300 belong to the results 2, -2, 1, -1.
// Result -2 reads 9, doubled to 18. Result 2 reads 7 undoubled, since that case keeps wins in
// plies. A Black-to-move lookup must fail with -1.
TEST_F(TablebaseFiles, DtzValueMapsAndPlyFlags) {
    const struct { std::uint8_t flags; std::vector<int> maps; int want[4]; } cases[] = {
        // Maps are kept for the results 2, -2, 1, -1; wanted for -2, -1, 1, 2.
        {0x80 | 0x02 | 0x10 | 0x04, {7, 9, 11, 300}, {2 * 9, 2 * 300, 2 * 11, 7}},  // 16-bit maps, wins in plies
        {0x80 | 0x02 | 0x08, {7, 9, 11, 13}, {9, 2 * 13, 2 * 11, 2 * 7}},           // byte maps, losses in plies
        {0x80, {}, {0, 0, 0, 0}},                                                   // no maps: the constant itself
    };
    for (const auto& c : cases) {
        TempFolder folder;
        folder.copy_table("KQvK.rtbw");
        folder.write("KQvK.rtbz", constant_dtz_file(c.flags, c.maps));
        syzygy_init(folder.path);
        const TbPosition p = tb_from_fen("8/8/8/8/8/2k5/8/KQ6 w");
        const int results[4] = {-2, -1, 1, 2};
        for (int i = 0; i < 4; ++i) {
            // success starts at 1, so any other value afterwards comes from tb_lookup itself.
            int success = 1;
            EXPECT_EQ(tb_lookup(p, results[i], success, TB_DTZ), c.want[i]) << int(c.flags) << " result " << results[i];
            EXPECT_EQ(success, 1);
        }
        int success = 1;
        tb_lookup(tb_from_fen("8/8/8/8/8/2k5/8/KQ6 b"), 2, success, TB_DTZ);
        EXPECT_EQ(success, -1) << "the file holds White to move only";
    }
}

// Directories and FIFOs named like KNvK and KBvK tables must be skipped. The pairing check passes,
// registration prints nothing, only KQvK counts (largest 3), and a KNvK probe fails.
TEST_F(TablebaseFiles, DirectoriesAndFifosNamedLikeTablesAreNeverOpened) {
    TempFolder folder;
    folder.copy_table("KQvK.rtbw");
    folder.copy_table("KQvK.rtbz");
    fs::create_directory(folder.path + "/KNvK.rtbw");
    fs::create_directory(folder.path + "/KNvK.rtbz");
    ASSERT_EQ(::mkfifo((folder.path + "/KBvK.rtbw").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder.path + "/KBvK.rtbz").c_str(), 0600), 0);
    std::string unpaired;
    EXPECT_TRUE(syzygy_check_pairs(folder.path, unpaired)) << unpaired;
    testing::internal::CaptureStdout();
    syzygy_init(folder.path);  // would block on a FIFO opened for reading
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(tb_largest, 3);
    int success;
    syzygy_probe_wdl(tb_from_fen("8/8/8/8/8/2k5/8/KN6 w"), success);
    EXPECT_EQ(success, 0);
    EXPECT_EQ(syzygy_probe_wdl(tb_from_fen("8/8/8/8/8/2k5/8/KQ6 w"), success), 2);
}

// syzygy_check_pairs names the first unpaired file together with its missing partner. A directory
// does not count as a partner, .rtbm files are ignored, and a missing or empty folder passes. A
// semicolon list is checked as one folder name, which does not exist.
TEST_F(TablebaseFiles, PairingCheckNamesTheUnpairedFile) {
    TempFolder paired, only_wdl, only_dtz, dir_partner, lists;
    for (const char* f : {"KQvK.rtbw", "KQvK.rtbz"}) paired.copy_table(f);
    only_wdl.copy_table("KQvK.rtbw");
    only_dtz.copy_table("KQvK.rtbz");
    dir_partner.copy_table("KQvK.rtbw");
    fs::create_directory(dir_partner.path + "/KQvK.rtbz");
    only_wdl.write("KRvK.rtbm", "distance-to-mate files are not paired");
    const struct { std::string folder; bool ok; std::string text; } cases[] = {
        {paired.path, true, ""},
        {only_wdl.path, false, "KQvK.rtbw (missing KQvK.rtbz)"},
        {only_dtz.path, false, "KQvK.rtbz (missing KQvK.rtbw)"},
        {dir_partner.path, false, "KQvK.rtbw (missing KQvK.rtbz)"},
        {lists.path + "/nowhere", true, ""},
        {lists.path, true, ""},
        {paired.path + ";" + only_wdl.path, true, ""},  // a list is one (absent) folder name
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(syzygy_check_pairs(c.folder, text), c.ok) << c.folder;
        EXPECT_EQ(text, c.text) << c.folder;
    }
}

// A paired folder sets tb_limit silently. "<empty>" and "" keep the current tables. An unpaired
// folder prints why and sets the limit to 0, and a later good folder restores it.
TEST_F(TablebaseFiles, SyzygyPathOptionLoadsOrRefuses) {
    TempFolder paired, unpaired;
    for (const char* f : {"KQvK.rtbw", "KQvK.rtbz"}) paired.copy_table(f);
    unpaired.copy_table("KRvK.rtbw");
    testing::internal::CaptureStdout();
    uci_set_syzygy_path(paired.path);
    EXPECT_EQ(tb_limit, 3);
    uci_set_syzygy_path("<empty>");
    uci_set_syzygy_path("");
    EXPECT_EQ(tb_limit, 3) << "an empty value keeps the tables";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    testing::internal::CaptureStdout();
    uci_set_syzygy_path(unpaired.path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "info string Syzygy disabled: unpaired tablebase file KRvK.rtbw (missing KRvK.rtbz) in " +
                  unpaired.path + "\n");
    EXPECT_EQ(tb_limit, 0);
    uci_set_syzygy_path(tablebase_folder());
    EXPECT_EQ(tb_limit, 4);
}

// Random damage to real files: every probe must answer (or fail) without
// reading outside the mapping; run under the sanitizers this catches any
// unchecked offset.
TEST_F(TablebaseFiles, DamagedTablesNeverCrashTheProber) {
    // The fixed seed makes every run apply the same damage, so a failure can be repeated.
    std::mt19937_64 rng(2024);
    const struct { const char* name; const char* fen; } tables[] = {
        {"KQvKR", "8/8/3k4/8/8/2r5/8/KQ6 w"}, {"KRvKP", "8/8/3k4/8/3p4/8/8/KR6 w"},
        {"KPvKP", "8/8/3k4/3p4/8/3P4/8/K7 b"}, {"KQQvK", "8/8/3k4/8/8/8/8/KQQ5 w"},
    };
    // MAROVANT_TB_FUZZ_ROUNDS raises the rounds for a long run by hand.
    const char* env = std::getenv("MAROVANT_TB_FUZZ_ROUNDS");
    // A non-numeric value makes atoi return 0, which is raised to one round.
    const int rounds = env ? std::max(1, std::atoi(env)) : 60;
    TempFolder folder;
    for (const auto& t : tables) {
        for (const char* suffix : {".rtbw", ".rtbz"}) {
            const std::string original = read_file(tablebase_folder() + "/" + t.name + suffix);
            // suffix[4] is 'w' only for ".rtbw", so other is always the intact partner file.
            const std::string other = std::string(t.name) + (suffix[4] == 'w' ? ".rtbz" : ".rtbw");
            folder.copy_table(other);
            for (int round = 0; round < rounds; ++round) {
                std::string damaged = original;
                if (round == 0) {
                    // Round 0 applies the same header damage as DamagedContentsAreRefused.
                    for (int i = 5; i <= 40; ++i) damaged[i] = '\xFF';
                } else {
                    // Mostly the header and index area, where offsets live.
                    const std::size_t span = round % 2 ? std::min<std::size_t>(damaged.size(), 512) : damaged.size();
                    for (int flips = 1 + static_cast<int>(rng() % 6); flips > 0; --flips)
                        damaged[4 + rng() % (span - 4)] = static_cast<char>(rng());
                }
                folder.write(std::string(t.name) + suffix, damaged);
                testing::internal::CaptureStdout();
                testing::internal::CaptureStderr();
                syzygy_init(folder.path);
                TbPosition p = tb_from_fen(t.fen);
                int success;
                // Up to six plies along random legal moves, with every position probed for WDL,
                // DTZ and a root move. The walk stops early at a position with no legal moves.
                for (int move = 0; move < 6; ++move) {
                    syzygy_probe_wdl(p, success);
                    syzygy_probe_dtz(p, success);
                    syzygy_probe_root(p);
                    TbMove moves[TB_MOVE_LIST];
                    TbMove* end = tb_list_legal(p, moves);
                    if (end == moves) break;
                    TbPosition next;
                    tb_play_move(next, p, moves[rng() % (end - moves)]);
                    p = next;
                }
                // The captured output is thrown away: the test only requires that probing
                // completes.
                testing::internal::GetCapturedStdout();
                testing::internal::GetCapturedStderr();
            }
            // The intact file is restored, so the next suffix's damage is paired with an undamaged
            // partner.
            folder.copy_table(std::string(t.name) + suffix);
        }
    }
}

}  // namespace
