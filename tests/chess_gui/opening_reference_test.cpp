// ECO classification, the opening reference and the opening statistics, on
// small fixture files.
#include "chess_gui/eco.h"
#include "chess_gui/openings.h"
#include "common/standard_positions.h"
#include "isolated_dirs.h"

#include <QDir>
#include <QFile>

#include <SQLiteCpp/SQLiteCpp.h>

#include <gtest/gtest.h>

namespace {

const QString kFixtures = QStringLiteral(MAROVANT_FIXTURES "/reference");

// Plays the moves on a copy of `from`. Each must be legal there, because parse_uci is dereferenced
// without a check.
chess::Board played(std::initializer_list<const char*> moves, const chess::Board& from = chess::Board()) {
    chess::Board board = from;
    for (const char* uci : moves)
        board.push(*board.parse_uci(uci));
    return board;
}

QStringList ucis(const std::vector<openings::OpeningLine>& lines) {
    QStringList out;
    for (const auto& line : lines)
        out << line.uci;
    return out;
}

// Fixture tables as the resource folder, fresh caches on both sides.
struct Reference : ::testing::Test {
    // The reference fixtures act as the resource folder. forget clears both the ECO table and the
    // reference caches, so each test loads its files fresh.
    IsolatedDirs dirs{kFixtures};
    Reference() { forget(); }
    ~Reference() override { forget(); }
    static void forget() {
        eco::forget_table();
        openings::forget_loaded_data();
    }
};

void write_file(const QString& path, const QByteArray& bytes) {
    // section('/', 0, -2) drops the file name, leaving the folder to create. The ASSERT returns
    // only from this helper.
    QDir().mkpath(path.section('/', 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST_F(Reference, EcoTakesTheLongestListedPrefix) {
    // The start position matches no listed prefix, so classify returns an empty pair.
    EXPECT_EQ(eco::classify(chess::Board()), (QPair<QString, QString>()));
    const chess::Board morphy = played({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"});
    EXPECT_EQ(eco::classify(morphy), (QPair<QString, QString>("C70", "Ruy Lopez, Morphy defence")));
    // b5a4 extends Morphy's line past anything listed, so the longest listed prefix still names it
    // C70. After e4 e5 Nf3 the expected code is C20.
    EXPECT_EQ(eco::classify(played({"b5a4"}, morphy)).first, "C70");
    EXPECT_EQ(eco::classify(played({"e2e4", "e7e5", "g1f3"})).first, "C20");
    EXPECT_EQ(eco::classify(played({"c2c4"})), (QPair<QString, QString>()));
    EXPECT_TRUE(eco::load_error().isEmpty());
}

TEST_F(Reference, NoOpeningNamesForAGameFromAnotherStart) {
    // Without the h1 rook the moves e2e4 e7e5 are listed, but they are not that opening.
    const auto start = chess::Board::from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w Qkq - 0 1");
    ASSERT_TRUE(start);
    const chess::Board board = played({"e2e4", "e7e5"}, *start);
    EXPECT_EQ(eco::classify(board), (QPair<QString, QString>()));
    // The reference classifier agrees with the ECO table: nothing at all for this position.
    EXPECT_FALSE(openings::classify(board));
}

// all_lines keeps the file's order, twelve lines here. A label is the opening name, followed by ",
// " and the variation only when a variation is present.
TEST_F(Reference, LinesKeepFileOrderAndLabelsSkipEmptyVariations) {
    const auto& lines = openings::all_lines();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0].uci, "e2e4 c7c5");
    EXPECT_EQ(openings::label(lines[0]), "Sicilian defence");
    EXPECT_FALSE(lines[2].variation);
    EXPECT_EQ(openings::label(lines[2]), "Sicilian");
    EXPECT_EQ(openings::label(lines[4]), "Ruy Lopez, Morphy defence");
}

TEST_F(Reference, ClassifyNamesTheMostSpecificLine) {
    EXPECT_FALSE(openings::classify(chess::Board()));
    // Two lines share these moves: the later one is indexed.
    const auto sicilian = openings::classify(played({"e2e4", "c7c5"}));
    ASSERT_TRUE(sicilian);
    EXPECT_EQ(sicilian->variation, std::optional<QString>("main line"));
    const auto deeper = openings::classify(played({"e2e4", "c7c5", "g1f3", "d7d6", "b1c3", "g8f6"}));
    ASSERT_TRUE(deeper);
    EXPECT_EQ(deeper->eco, "B50");
    EXPECT_FALSE(openings::classify(played({"a2a3"})));
}

TEST_F(Reference, ContinuationsTakeTheShortestLinePerNextMove) {
    // One line per distinct next move, the shortest one, ordered by that move. "d2d4 d7d5 z9z9
    // e7e6" is kept even though it has a bad move.
    const auto first = openings::continuations({});
    EXPECT_EQ(ucis(first), (QStringList{"b2b3", "d2d4 d7d5 z9z9 e7e6", "e2e4 c7c5", "g1f3 d7d5 c2c4"}));
    QStringList next_moves;
    for (const auto& line : first)
        next_moves << line.move.value_or("?");
    EXPECT_EQ(next_moves, (QStringList{"b2b3", "d2d4", "e2e4", "g1f3"}));

    const auto after_e4 = openings::continuations({"e2e4"});
    EXPECT_EQ(ucis(after_e4), (QStringList{"e2e4 c7c5", "e2e4 e7e5"}));
    EXPECT_EQ(after_e4[0].variation, std::optional<QString>(""));  // the first of two equally short lines
    // No listed line goes on past these four moves, so the result is empty.
    EXPECT_TRUE(openings::continuations({"e2e4", "c7c5", "g1f3", "d7d6"}).empty());
}

TEST_F(Reference, BoardAndSanOfALineStopAtTheFirstBadMove) {
    const auto& lines = openings::all_lines();
    EXPECT_EQ(openings::san_line(lines[4]), "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6");
    // lines[11] has a bad third move, so both the board and the SAN stop after 1.d4 d5.
    const chess::Board broken = openings::board_for(lines[11]);
    EXPECT_EQ(broken.move_stack().size(), 2u);
    EXPECT_EQ(openings::san_line(lines[11]), "1.d4 d5");
}

// Queries are trimmed and folded, that is, lowercased and stripped of accents, before matching
// names and codes. Whitespace alone finds nothing, and a second argument caps how many results
// come back.
TEST_F(Reference, SearchFoldsCaseAndAccentsAndMatchesCodes) {
    EXPECT_EQ(ucis(openings::search("grunfeld")),
              (QStringList{"d2d4 g8f6 c2c4 g7g6 b1c3 d7d5", "d2d4 g8f6 c2c4 g7g6 b1c3 d7d5 c1g5"}));
    EXPECT_EQ(ucis(openings::search("  RETI ")), QStringList{"g1f3 d7d5 c2c4"});
    EXPECT_EQ(ucis(openings::search("stockholm")).size(), 1);
    EXPECT_TRUE(openings::search("  ").empty());
    // Codes B20 and the variation named after b2b3.
    EXPECT_EQ(ucis(openings::search("b2")), (QStringList{"e2e4 c7c5", "e2e4 c7c5 b2b4", "b2b3", "e2e4 c7c5"}));
    EXPECT_EQ(openings::search("sicilian", 2).size(), 2u);
    EXPECT_EQ(openings::fold(QString::fromUtf8("Grünfeld Réti")), "grunfeld reti");
}

TEST_F(Reference, MissingOrMalformedTablesGiveNothingAndAreTriedAgain) {
    // A second folder without tables takes over, and forget drops what the fixture had loaded.
    // Both the missing ECO table and the missing reference then give empty results and report an
    // error.
    IsolatedDirs empty;  // a resource folder without the tables
    Reference::forget();
    const chess::Board board = played({"e2e4", "e7e5"});
    EXPECT_EQ(eco::classify(board), (QPair<QString, QString>()));
    EXPECT_TRUE(eco::load_error().contains("cannot open"));
    EXPECT_TRUE(openings::all_lines().empty());
    EXPECT_TRUE(openings::search("sicilian").empty());
    EXPECT_FALSE(openings::load_error().isEmpty());

    const QString dir = paths::resource_dir() + "/chess_gui";
    // The rejected ECO tables are truncated JSON, an array at the root, a value that is not an
    // array, and a bad leading byte pair. A failed load is not cached, so every write is read
    // again on the next call.
    for (const QByteArray& bad : {QByteArray("{\"e2e4\": [\"B00\""), QByteArray("[1, 2]"),
                                  QByteArray("{\"e2e4\": \"B00\"}"), QByteArray("\xff\xfe{}")}) {
        write_file(dir + "/eco_db.json", bad);
        EXPECT_EQ(eco::classify(board), (QPair<QString, QString>())) << bad.constData();
        EXPECT_FALSE(eco::load_error().isEmpty()) << bad.constData();
    }
    // The rejected references have "lines" that is not an array, a line without "uci", and text
    // that is not JSON.
    for (const QByteArray& bad : {QByteArray("{\"lines\": 3}"), QByteArray("{\"lines\": [{\"eco\": \"A00\"}]}"),
                                  QByteArray("not json")}) {
        write_file(dir + "/data/openings.json", bad);
        EXPECT_TRUE(openings::all_lines().empty()) << bad.constData();
        EXPECT_FALSE(openings::load_error().isEmpty()) << bad.constData();
    }

    // Once the files are right, the next call reads them.
    write_file(dir + "/eco_db.json", R"({"e2e4 e7e5": ["C20", "King's pawn game"]})");
    write_file(dir + "/data/openings.json", R"({"lines": [{"uci": "e2e4", "eco": "B00", "opening": "King's pawn"}]})");
    EXPECT_EQ(eco::classify(board).first, "C20");
    EXPECT_TRUE(eco::load_error().isEmpty());
    EXPECT_EQ(openings::all_lines().size(), 1u);
    EXPECT_TRUE(openings::load_error().isEmpty());
}

namespace {

// Polyglot keys of the start and of the position after 1.e4 (above 2^63,
// so it is stored negative).
constexpr std::uint64_t kStartKey = test_positions::POLYGLOT_START_KEY;
constexpr std::uint64_t kAfterE4Key = test_positions::POLYGLOT_AFTER_E4_KEY;

// This fixture has no reference tables. It only clears the cached statistics before and after each
// test.
struct Statistics : ::testing::Test {
    IsolatedDirs dirs;
    Statistics() { openings::forget_loaded_data(); }
    ~Statistics() override { openings::forget_loaded_data(); }

    void make_db(const std::vector<std::tuple<std::uint64_t, const char*, int, int, int, int>>& rows) {
        // The folder has to exist before the database file can be created inside it.
        QDir().mkpath(paths::resource_dir() + "/chess_gui/data");
        SQLite::Database db(openings::stats_path().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE opening_moves (zobrist INTEGER, move_uci TEXT, games INTEGER, white INTEGER, "
                "draws INTEGER, black INTEGER)");
        SQLite::Statement insert(db, "INSERT INTO opening_moves VALUES (?, ?, ?, ?, ?, ?)");
        for (const auto& [key, move, games, white, draws, black] : rows) {
            insert.bind(1, static_cast<std::int64_t>(key));
            insert.bind(2, move);
            insert.bind(3, games);
            insert.bind(4, white);
            insert.bind(5, draws);
            insert.bind(6, black);
            insert.exec();
            insert.reset();
        }
    }
};

}  // namespace

TEST_F(Statistics, RowsOfThePositionMostPlayedFirstWithTheMoverScore) {
    // The start rows cover 0 games, 10 games won 5/2/3 by White, an illegal move, a token that is
    // not a move, and another 10 games won 1/8/1. One row belongs to the position after 1.e4, and
    // one has an unrelated key. Only the three legal start moves come back, sorted by games.
    make_db({{kStartKey, "d2d4", 0, 0, 0, 0},
             {kStartKey, "e2e4", 10, 5, 2, 3},
             {kStartKey, "e2e5", 50, 1, 1, 1},  // not legal here
             {kStartKey, "junk", 60, 1, 1, 1},  // not a move
             {kStartKey, "g1f3", 10, 1, 8, 1},
             {kAfterE4Key, "c7c5", 4, 1, 1, 2},
             {12345, "a2a3", 99, 0, 0, 0}});
    const auto start = openings::stats_for(chess::Board());
    ASSERT_EQ(start.size(), 3u);
    EXPECT_EQ(start[0].uci, "e2e4");  // equal counts keep the database's order
    EXPECT_EQ(start[0].san, "e4");
    EXPECT_EQ(start[0].move, chess::Move::from_uci("e2e4"));
    EXPECT_EQ(start[0].games, 10);
    // The score is the mover's wins plus half the draws, over games, times 100. For e2e4 that is
    // (5 + 1)/10 = 60, for g1f3 (1 + 4)/10 = 50, and d2d4 divides its 0 by one game.
    EXPECT_DOUBLE_EQ(start[0].score, 60.0);
    EXPECT_EQ(start[1].uci, "g1f3");
    EXPECT_DOUBLE_EQ(start[1].score, 50.0);
    EXPECT_EQ(start[2].uci, "d2d4");
    EXPECT_DOUBLE_EQ(start[2].score, 0.0);  // no games counts as one

    const auto after_e4 = openings::stats_for(played({"e2e4"}));
    ASSERT_EQ(after_e4.size(), 1u);
    EXPECT_EQ(after_e4[0].san, "c5");
    // After 1.e4 Black moves, so the score is (2 + 0.5)/4 = 62.5.
    EXPECT_DOUBLE_EQ(after_e4[0].score, 62.5);  // Black to move: Black's wins count
}

TEST_F(Statistics, AMissingDatabaseStaysMissingForTheRun) {
    // The first lookup records that no database exists. A database made afterwards is seen only
    // after forget_loaded_data.
    EXPECT_TRUE(openings::stats_for(chess::Board()).empty());
    make_db({{kStartKey, "e2e4", 1, 1, 0, 0}});
    EXPECT_TRUE(openings::stats_for(chess::Board()).empty());
    openings::forget_loaded_data();
    EXPECT_EQ(openings::stats_for(chess::Board()).size(), 1u);
}

TEST_F(Statistics, AnUnreadableDatabaseMeansNoStatistics) {
    // Text that is not an SQLite file gives no rows.
    write_file(openings::stats_path(), "this is not an SQLite database, only some text that fills a page");
    EXPECT_TRUE(openings::stats_for(chess::Board()).empty());
    openings::forget_loaded_data();
    // SQLite treats a zero-length file as an empty database. With only the table "other" in it,
    // there is no opening_moves to read, so again there are no rows.
    write_file(openings::stats_path(), QByteArray());
    SQLite::Database(openings::stats_path().toStdString(), SQLite::OPEN_READWRITE).exec("CREATE TABLE other (x)");
    EXPECT_TRUE(openings::stats_for(chess::Board()).empty());
}
