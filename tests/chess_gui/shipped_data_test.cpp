// The data files the build stages beside the program: the ECO table, the
// opening reference, the opening statistics and the opening book.
#include "chess_gui/eco.h"
#include "chess_gui/openings.h"
#include "isolated_dirs.h"
#include "chesslib/pgn.h"
#include "chesslib/polyglot.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The build's binary directory, compiled in as a macro; the staged data folder and the opening
// book are both looked up under it.
const QString kStaged = QStringLiteral(MAROVANT_BIN_DIR);

// Replays space-separated UCI moves from the start; the first bad move's text, or empty.
std::string first_bad_move(const std::string& uci, chess::Board& board) {
    // Each token runs up to the next single space. For example, "e2e4 e7e5" yields "e2e4" and then
    // "e7e5", after which start passes the end and the loop stops. A leading or doubled space
    // yields an empty token (end == start), which is reported as "(empty)". A single trailing
    // space ends the loop without another token.
    std::size_t start = 0;
    while (start < uci.size()) {
        const std::size_t end = std::min(uci.find(' ', start), uci.size());
        const std::string text = uci.substr(start, end - start);
        const auto move = board.parse_uci(text);
        if (!move || end == start)
            return text.empty() ? "(empty)" : text;
        // The move is played on the caller's board, so after a failure the board holds the
        // position reached by the last good move.
        board.push_unchecked(*move);
        start = end + 1;
    }
    // An empty string means every move was replayed; the tests compare the result with "".
    return {};
}

// The constructor only records that the data is missing. SetUp then turns that into a skip,
// because GTEST_SKIP belongs in SetUp or in a test body.
struct ShippedData : ::testing::Test {
    IsolatedDirs dirs{kStaged};
    ShippedData() {
        if (!QFileInfo::exists(kStaged + "/chess_gui/data/openings.json"))
            skip = true;
        // The tables are forgotten both before and after each test, so every test loads the staged
        // files afresh and none inherits data a neighbour loaded.
        eco::forget_table();
        openings::forget_loaded_data();
    }
    ~ShippedData() override {
        eco::forget_table();
        openings::forget_loaded_data();
    }
    void SetUp() override {
        if (skip)
            GTEST_SKIP() << "the opening data is not staged in " << kStaged.toStdString();
    }
    bool skip = false;
};

// An ECO code is one letter from A to E followed by two digits, as in "B20". The anchors make
// "B200" and "xB20" fail.
const QRegularExpression kCode("^[A-E][0-9][0-9]$");

}  // namespace

// The ECO table is a JSON object keyed by a move string; each value holds the code at index 0 and
// the name at index 1. The size floor of 1000 makes an empty or cut-short file fail, not pass with
// nothing checked.
TEST_F(ShippedData, EveryEcoLineIsLegalWithAWellFormedCode) {
    QFile file(eco::table_path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const nlohmann::json table = nlohmann::json::parse(file.readAll().toStdString());
    ASSERT_GT(table.size(), 1000u);
    for (const auto& [moves, value] : table.items()) {
        chess::Board board;
        // Each line gets a fresh board, because first_bad_move plays its moves on the board it is
        // given.
        EXPECT_EQ(first_bad_move(moves, board), "") << moves;
        EXPECT_TRUE(kCode.match(QString::fromStdString(value[0].get<std::string>())).hasMatch()) << moves;
        EXPECT_FALSE(value[1].get<std::string>().empty()) << moves;
    }
}

TEST_F(ShippedData, EveryReferenceLineIsLegalWithAWellFormedCode) {
    // The same checks as the ECO table, applied to the reference lines openings loads itself. Here
    // the code is already a QString, and the name is the opening field.
    const auto& lines = openings::all_lines();
    ASSERT_GT(lines.size(), 1000u);
    for (const auto& line : lines) {
        chess::Board board;
        EXPECT_EQ(first_bad_move(line.uci.toStdString(), board), "") << line.uci.toStdString();
        EXPECT_TRUE(kCode.match(line.eco).hasMatch()) << line.uci.toStdString();
        EXPECT_FALSE(line.opening.isEmpty()) << line.uci.toStdString();
    }
}

TEST_F(ShippedData, KnownLinesAreNamed) {
    chess::Board sicilian;
    sicilian.push(*sicilian.parse_uci("e2e4"));
    sicilian.push(*sicilian.parse_uci("c7c5"));
    // 1. e4 c5 must classify exactly as B20, and the name only has to begin with "Sicilian".
    EXPECT_EQ(eco::classify(sicilian).first, "B20");
    EXPECT_TRUE(eco::classify(sicilian).second.startsWith("Sicilian"));

    chess::Board ruy;
    for (const char* uci : {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1"})
        ruy.push(*ruy.parse_uci(uci));
    // openings::classify returns an optional line, which must be present after the Ruy Lopez moves
    // up to castling.
    const auto line = openings::classify(ruy);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->eco.startsWith("C")) << line->eco.toStdString();
    EXPECT_TRUE(line->opening.startsWith("Ruy Lopez")) << line->opening.toStdString();
}

TEST_F(ShippedData, SearchFindsTheSicilianLinesAndTheB2Codes) {
    // Every hit must carry "sicilian" in its label, case-insensitively, and the bare two-move line
    // "e2e4 c7c5" must be among the hits.
    const auto sicilian = openings::search("sicilian");
    ASSERT_GT(sicilian.size(), 100u);
    for (const auto& line : sicilian)
        EXPECT_TRUE(openings::label(line).contains("sicilian", Qt::CaseInsensitive)) << line.uci.toStdString();
    EXPECT_TRUE(std::any_of(sicilian.begin(), sicilian.end(), [](const auto& line) { return line.uci == "e2e4 c7c5"; }));

    const auto b2 = openings::search("b2");
    int listed = 0;
    for (const auto& line : openings::all_lines())
        listed += line.eco.startsWith("B2");
    // The hit count must equal the number of lines whose code begins with "B2", and every hit must
    // carry such a code. Together, a query shaped like a code family returns exactly that family.
    EXPECT_EQ(int(b2.size()), listed);
    for (const auto& line : b2)
        EXPECT_TRUE(line.eco.startsWith("B2")) << line.eco.toStdString();

    // At least one line must answer the plain-ASCII query.
    EXPECT_FALSE(openings::search("grunfeld").empty());
}

TEST_F(ShippedData, StatisticsCoverTheStartPosition) {
    // Rows are the statistics for the start position: each row's games are split into white wins,
    // draws and black wins, and its score lies from 0 to 100. Only the first and last rows are
    // compared for descending order.
    const auto rows = openings::stats_for(chess::Board());
    ASSERT_FALSE(rows.empty());
    qint64 total = 0;
    for (const auto& row : rows) {
        total += row.games;
        EXPECT_EQ(row.games, row.white + row.draws + row.black) << row.uci.toStdString();
        EXPECT_GE(row.score, 0.0);
        EXPECT_LE(row.score, 100.0);
    }
    EXPECT_GE(rows.front().games, rows.back().games);

    // Every game of the corpus counts once at the start, and real games have draws.
    std::size_t corpus_games = 0;
    for (const char* name : {"historical_masters.pgn", "famous_games.pgn"}) {
        // The corpus is read from the source tree, not the staged folder. The games summed over
        // all start-position rows must equal the number of games in the two PGN files.
        const auto index = chess::pgn::scan_file(MAROVANT_SOURCE_DIR "/chess_gui/data/corpus/" + std::string(name));
        ASSERT_TRUE(index) << name;
        corpus_games += index->size();
    }
    EXPECT_EQ(total, qint64(corpus_games));
    qint64 draws = 0;
    for (const auto& row : rows) draws += row.draws;
    // More than a fifth of the games must be draws; with 1000 games that means over 200.
    EXPECT_GT(draws, total / 5);
}

TEST_F(ShippedData, TheBookIsAPolyglotBook) {
    const QString path = kStaged + "/champions.bin";
    // The book is optional in the staged folder, so its absence skips the test instead of failing
    // it.
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "no opening book staged (Debian package gnuchess-book)";
    std::string error;
    const auto book = chess::polyglot::Reader::open(path.toStdString(), &error);
    ASSERT_TRUE(book) << error;
    // A usable book has at least one entry for the start position.
    EXPECT_FALSE(book->find_all(chess::Board()).empty());
}
