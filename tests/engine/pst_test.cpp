/*
 * Checks the piece-square tables that init_style_tables builds for each EvalStyle. The embedded
 * PeSTO tables are compared with a published text file and its stated sums, and the inline linear
 * tables with known totals. It also checks chosen material-plus-square entries, the mirroring of
 * black entries, and how an option string selects a style. StyleGuard sets the global eval_style
 * and rebuilds pst for one scope, then restores PESTO, because pst is shared by every test in the
 * program.
 */
#include "pst.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {
using namespace style_tables;

// Converts a square name to a 0..63 index with a1 = 0 and files varying fastest: "g1" gives 0*8 +
// 6 = 6, and "e8" gives 7*8 + 4 = 60.
constexpr int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

struct StyleGuard {
    explicit StyleGuard(EvalStyle s) {
        eval_style = s;
        init_style_tables();
    }
    ~StyleGuard() {
        eval_style = EvalStyle::PESTO;
        init_style_tables();
    }
};

const char* const kPublishedTables = MAROVANT_TEST_DATA "/pesto_tables.txt";

// The published tables file: name -> 64 values, and the header's sums.
struct PublishedTables {
    std::map<std::string, std::vector<int>> tables;
    std::map<std::string, int> sums;
};

// The '# Sums' test must come before the general '#' skip, or the sums line would be discarded.
// Commas and full stops become spaces so that >> can read name/value pairs. A line starting with a
// letter names the current table. Later lines append their integers to that table, and lines
// before the first name are ignored. The function returns false only when the file cannot be
// opened.
bool read_published(PublishedTables& out) {
    std::ifstream in(kPublishedTables);
    if (!in) return false;
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind("# Sums", 0) == 0) {
            std::string text = line.substr(line.find(':') + 1);
            for (char& c : text)
                if (c == ',' || c == '.') c = ' ';
            std::istringstream words(text);
            std::string name;
            int value;
            while (words >> name >> value) out.sums[name] = value;
        } else if (!line.empty() && line[0] == '#') {
            continue;
        } else if (!line.empty() && std::isalpha(static_cast<unsigned char>(line[0]))) {
            current = line;
        } else if (!current.empty()) {
            std::istringstream nums(line);
            int v;
            while (nums >> v) out.tables[current].push_back(v);
        }
    }
    return true;
}

const char* const TYPE_NAMES[6] = {"pawn", "knight", "bishop", "rook", "queen", "king"};

TEST(StyleTables, EmbeddedTablesMatchThePublishedFileAndItsSums) {
    PublishedTables pub;
    ASSERT_TRUE(read_published(pub)) << "cannot read " << kPublishedTables;
    // The header must list twelve sums, and every table read must then have 64 values adding up to
    // its listed sum.
    ASSERT_EQ(pub.sums.size(), 12u);
    for (auto& [name, values] : pub.tables) {
        ASSERT_EQ(values.size(), 64u) << name;
        int sum = 0;
        for (int v : values) sum += v;
        EXPECT_EQ(sum, pub.sums[name]) << name;
    }
    for (int t = PAWN; t <= KING; ++t) {
        const auto& mg = pub.tables["mg_" + std::string(TYPE_NAMES[t])];
        for (int i = 0; i < 64; ++i) EXPECT_EQ(PESTO_MG[t][i], mg[i]) << "mg " << TYPE_NAMES[t] << " " << i;
        if (t == KING) continue;  // the engine keeps its own end-game king table
        const auto& eg = pub.tables["eg_" + std::string(TYPE_NAMES[t])];
        for (int i = 0; i < 64; ++i) EXPECT_EQ(PESTO_EG[t][i], eg[i]) << "eg " << TYPE_NAMES[t] << " " << i;
    }
}

// Each total is pinned to a fixed figure, so changing any single entry of these tables changes a
// sum and fails here.
TEST(StyleTables, InlineTablesHaveTheirKnownSums) {
    struct Case { const char* name; const PackedScore* table; int mg, eg; };
    const Case cases[] = {
        {"linear pawn", LINEAR_PAWN, 1932, 2283},
        {"linear knight", LINEAR_KNIGHT, 1, -1},
        {"linear bishop", LINEAR_BISHOP, 1, 0},
        {"linear queen", LINEAR_QUEEN, 0, -3},
    };
    for (const Case& c : cases) {
        int mg = 0, eg = 0;
        for (int i = 0; i < 64; ++i) {
            mg += mg_value(c.table[i]);
            eg += eg_value(c.table[i]);
        }
        EXPECT_EQ(mg, c.mg) << c.name;
        EXPECT_EQ(eg, c.eg) << c.name;
    }
    int king = 0;
    for (int v : KING_EG) king += v;
    EXPECT_EQ(king, 139);
}

// Only squares 56..63 carry the replaced row on top of the queen's 936 end-game material. Square
// 48 + file still reads published index 8 + file.
TEST(StyleTables, PestoStyleUsesTheReplacedQueenRowOnRankEight) {
    StyleGuard style(EvalStyle::PESTO);
    const int row[8] = {-9, -22, -27, -27, -2, -23, -10, -12};
    for (int file = 0; file < 8; ++file) {
        EXPECT_EQ(eg_value(pst[QUEEN][56 + file]), 936 + row[file]) << file;
        // The rest of the queen's table is as published: rank 7 reads the second published row.
        EXPECT_EQ(eg_value(pst[QUEEN][48 + file]), 936 + PESTO_EG[QUEEN][8 + file]) << file;
    }
}

TEST(StyleTables, EntriesCombineMaterialAndSquareValuesPerStyle) {
    struct Case { int piece; const char* square; int pesto_mg, pesto_eg, linear_mg, linear_eg; };
    // Rook and king entries are the same in both styles, while knight, queen and pawn differ. The
    // black pawn's values are negative because black entries are negated.
    const Case cases[] = {
        {KNIGHT, "g1", 318, 231, 300, 257},
        {QUEEN, "e8", 1084, 934, 1052, 960},
        {KING, "e1", 8, -14, 8, -14},
        {KING, "g1", 24, -13, 24, -13},
        {make_piece(BLACK, PAWN), "e7", -67, -107, -106, -144},
        {ROOK, "a1", 477 - 19, 512 - 9, 477 - 19, 512 - 9},  // rooks read PeSTO's table in both styles
    };
    for (EvalStyle s : {EvalStyle::PESTO, EvalStyle::LINEAR}) {
        StyleGuard style(s);
        for (const Case& c : cases) {
            const PackedScore v = pst[c.piece][sq(c.square)];
            const bool pesto = s == EvalStyle::PESTO;
            EXPECT_EQ(mg_value(v), pesto ? c.pesto_mg : c.linear_mg) << c.piece << " " << c.square;
            EXPECT_EQ(eg_value(v), pesto ? c.pesto_eg : c.linear_eg) << c.piece << " " << c.square;
        }
    }
}

TEST(StyleTables, BlackEntriesAreWhitesMirroredAndNegated) {
    for (EvalStyle s : {EvalStyle::PESTO, EvalStyle::LINEAR}) {
        StyleGuard style(s);
        for (int t = PAWN; t <= KING; ++t)
            for (int q = 0; q < 64; ++q) {
                // q ^ 56 flips the rank and keeps the file: e2 = 12 becomes e7 = 52. Piece code t
                // + 6 is read as the black piece of type t.
                EXPECT_EQ(mg_value(pst[t + 6][q ^ 56]), -mg_value(pst[t][q]));
                EXPECT_EQ(eg_value(pst[t + 6][q ^ 56]), -eg_value(pst[t][q]));
            }
    }
}

TEST(StyleTables, OptionValueChoosesLinearOnlyByItsPrefix) {
    struct Case { const char* value; EvalStyle expected; };
    // The match is case-sensitive and by prefix: "Linear2" selects LINEAR, but "linear" and "Lin"
    // do not.
    const Case cases[] = {
        {"Linear", EvalStyle::LINEAR}, {"Linear2", EvalStyle::LINEAR}, {"PeSTO", EvalStyle::PESTO},
        {"linear", EvalStyle::PESTO},  {"Lin", EvalStyle::PESTO},       {"", EvalStyle::PESTO},
    };
    for (const Case& c : cases) EXPECT_EQ(style_from_option(c.value), c.expected) << c.value;
}
}  // namespace
