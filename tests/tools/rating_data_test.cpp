// The shipped rating-test data, checked without an engine: it loads, every
// position and move is legal where it stands, the score tables are in range,
// and every test game is the corpus game that the data's source names.
#include <QDir>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "chess_gui/analysis/vedozezidido.h"
#include "chesslib/board.h"
#include "test_data_maker.h"

using nlohmann::ordered_json;

namespace {

// Both paths are string-literal joins onto the source directory fixed at build time, so the tests
// read the checked-in files, not installed copies.
const std::string kData = MAROVANT_SOURCE_DIR "/chess_gui/data/vedozezidido.json";
const std::string kSource = MAROVANT_SOURCE_DIR "/chess_gui/data/ratingtest/schools.json";

// ordered_json keeps the file's key order, which the id comparison below relies on. An unreadable
// file makes the parse throw.
ordered_json read_source() {
    std::ifstream in(kSource);
    return ordered_json::parse(in);
}

}  // namespace

TEST(ShippedRatingData, PositionsMovesAndTablesAreSound) {
    const ordered_json data = analysis::load_test_data(kData);
    // One set for all schools, so an id repeated across two schools is also caught.
    std::set<std::string> ids;
    int positions = 0;
    for (const auto& [slug, school] : data["schools"].items()) {
        EXPECT_FALSE(school.value("name", "").empty()) << slug;
        EXPECT_FALSE(school["games"].empty()) << "a school without games: " << slug;
        for (const ordered_json& game : school["games"]) {
            const std::string id = game.value("id", "");
            EXPECT_TRUE(ids.insert(id).second) << "game id used twice: " << id;
            auto board = chess::Board::from_fen(game.value("starting_fen", ""));
            // ASSERT ends the test here: without a valid board, none of the game's plies can be
            // checked.
            ASSERT_TRUE(board && board->is_valid()) << id;
            // A run of moves long enough to follow the game's idea, short enough to stay on it.
            EXPECT_GE(game["test_plies"].size(), 8u) << id;
            EXPECT_LE(game["test_plies"].size(), 15u) << id;
            // The board advances by each ply's historical move at the bottom of the loop, so the
            // plies must be consecutive moves of one game.
            for (const ordered_json& ply : game["test_plies"]) {
                ++positions;
                const std::string where = id + " at " + board->fen();
                EXPECT_EQ(ply.value("side", ""), board->turn() == chess::Color::White ? "white" : "black") << where;
                bool has_best = false;
                for (const auto& [key, score] : ply["scores_normalised"].items()) {
                    const auto move = board->parse_san(key);
                    // The round trip through parse_san and san requires each key to be the exact
                    // SAN the board writes, not merely a move that parses.
                    EXPECT_TRUE(move && board->san(*move) == key) << where << ": " << key;
                    EXPECT_GE(score.get<double>(), -15.0) << where << ": " << key;
                    EXPECT_LE(score.get<double>(), 30.0) << where << ": " << key;
                    // 30 is the top score (see score_for_loss for a loss of 0), so every position
                    // must have at least one move at it.
                    has_best = has_best || score.get<double>() == 30.0;
                }
                EXPECT_TRUE(has_best) << where;
                const std::string historical = ply.value("historical_san", "");
                EXPECT_TRUE(ply["scores_normalised"].contains(historical)) << where << ": " << historical;
                // ASSERT, because after a failed push every later ply would be checked on the
                // wrong board.
                ASSERT_TRUE(board->push_san(historical)) << where << ": " << historical;
            }
        }
    }
    // About two hundred positions: enough that one lucky or unlucky game moves a rating little.
    EXPECT_GE(positions, 180);
}

TEST(ShippedRatingData, EveryGameIsTheCorpusGameItsSourceNames) {
    std::vector<std::string> corpus_files;
    const QDir corpus(QStringLiteral(MAROVANT_SOURCE_DIR "/chess_gui/data/corpus"));
    // entryList sorts by name, so the corpus is built from the files in a fixed order.
    for (const QString& name : corpus.entryList({QStringLiteral("*.pgn")}, QDir::Files, QDir::Name))
        corpus_files.push_back(corpus.filePath(name).toStdString());
    ASSERT_FALSE(corpus_files.empty()) << "no games in " << corpus.path().toStdString();
    const ratingtest::Corpus games(corpus_files);

    const ordered_json data = analysis::load_test_data(kData);
    const ordered_json source = read_source();
    std::vector<std::string> data_ids, source_ids;
    for (const auto& [slug, school] : source["schools"].items()) {
        // Every source school must exist in the data. Extra data schools show up in the id list
        // comparison below.
        ASSERT_TRUE(data["schools"].contains(slug)) << slug;
        EXPECT_EQ(data["schools"][slug]["name"], school["name"]) << slug;
        for (const ordered_json& g : school["games"]) source_ids.push_back(slug + "/" + g.value("id", ""));
    }
    for (const auto& [slug, school] : data["schools"].items())
        for (const ordered_json& g : school["games"]) data_ids.push_back(slug + "/" + g.value("id", ""));
    // Same schools and games, in the same order. The loop below depends on this because it pairs
    // source and data games by index.
    ASSERT_EQ(data_ids, source_ids);

    for (const auto& [slug, school] : source["schools"].items()) {
        for (std::size_t i = 0; i < school["games"].size(); ++i) {
            const ordered_json& entry = school["games"][i];
            const ordered_json& game = data["schools"][slug]["games"][i];
            ratingtest::TestLine line;
            try {
                line = ratingtest::source_test_line(games, entry);
            } catch (const std::runtime_error& e) {
                // FAIL() returns from the test, so the first game the corpus cannot supply ends
                // it.
                FAIL() << e.what();
            }
            EXPECT_EQ(game["starting_fen"], line.starting_fen) << entry["id"];
            std::vector<std::string> historical;
            for (const ordered_json& ply : game["test_plies"]) historical.push_back(ply.value("historical_san", ""));
            EXPECT_EQ(historical, line.historical_san) << entry["id"];
        }
    }
}

TEST(RatingDataMaker, ScoresFollowTheLossAgainstTheBestMove) {
    // Losses are in pawns. The score falls from 30 to 20 at 0.1, to 0 at 0.3, to -4 at 1.0, and
    // reaches -15 by 3.3; a loss of 50 stays at -15, the floor.
    const std::pair<double, int> cases[] = {{0.0, 30}, {0.1, 20}, {0.3, 0}, {1.0, -4}, {3.3, -15}, {50.0, -15}};
    for (const auto& [loss, score] : cases) EXPECT_EQ(ratingtest::score_for_loss(loss), score) << loss;

    // Descending, the fallback left out but the historical move kept with its number.
    const ordered_json table =
        ratingtest::score_table({{"Nf3", 0.2}, {"e4", 0.3}, {"h4", -4.0}, {"g4", -4.5}}, "g4", "1.g4");
    // Losses are measured from the best score, 0.3: e4 loses 0 (30), Nf3 0.1 (20), and g4 4.8
    // (-15). h4, at a loss of 4.3, does not appear.
    EXPECT_EQ(table.dump(), R"({"e4":30,"Nf3":20,"1.g4":-15})");
    // Mates count as 100 pawns: every mating move is a best move.
    EXPECT_EQ(ratingtest::score_table({{"Qh5#", 100}, {"Qf7#", 100}, {"Qe2", 2}}, "Qe2", "3.Qe2").dump(),
              R"({"Qh5#":30,"Qf7#":30,"3.Qe2":-15})");
}
