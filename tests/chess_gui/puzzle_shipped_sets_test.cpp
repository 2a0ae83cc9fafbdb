// The puzzle sets shipped with the program, checked without an engine: each
// file is a clean puzzle set whose lines replay, whose tasks are shown, whose
// positions are distinct, whose entries name the game they come from and
// whose lines keep the maker's order.
#include "chess_gui/training/puzzles.h"
#include "chesslib/pgn.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString FOLDER = QStringLiteral(MAROVANT_SOURCE_DIR "/chess_gui/data/puzzles/");

QByteArray read(const QString& name) {
    QFile file(FOLDER + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ShippedSet : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedSet, IsACleanPuzzleSet) {
    const QByteArray text = read(GetParam());
    ASSERT_FALSE(text.isEmpty()) << GetParam();
    const ImportReport report = puzzles::parse_puzzle_text(text);
    EXPECT_TRUE(report.looks_like_puzzle_set());
    EXPECT_GE(report.count(), 60);
    EXPECT_LE(report.count(), 100);
    EXPECT_EQ(report.skipped_games + report.skipped_no_fen + report.skipped_no_solution + report.unsolved, 0);
    QSet<QString> fens;
    for (const Puzzle& p : report.puzzles) {
        EXPECT_EQ(int(p.playable_line().size()), p.solution_uci.size()) << p.fen.toStdString();
        EXPECT_EQ(p.solution_uci.size() % 2, 1) << p.fen.toStdString();
        EXPECT_FALSE(p.display_stipulation().isEmpty()) << p.fen.toStdString();
        fens.insert(p.fen);
    }
    EXPECT_EQ(fens.size(), report.count());
    for (const chess::Game& game : chess::pgn::read_games(text.toStdString()))
        for (const char* tag : {"White", "Black", "Date", "Source"})
            EXPECT_NE(game.headers.value(tag, ""), "") << tag;
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedSet,
                         ::testing::Values("Chess Exercises for Beginners.pgn", "Mates in Increasing Difficulty.pgn",
                                           "Winning Sacrifices and Combinations.pgn"));

TEST(ShippedSets, MatesAreLabelledAndOrderedByLength) {
    const ImportReport report = puzzles::parse_puzzle_text(read("Mates in Increasing Difficulty.pgn"));
    ASSERT_GT(report.count(), 0);
    int last = 0;
    for (const Puzzle& p : report.puzzles) {
        const QString label = p.outcome_label();
        ASSERT_TRUE(label.startsWith("Mate in ")) << p.fen.toStdString();
        const int n = label.mid(8).toInt();
        EXPECT_GE(n, last);
        last = n;
    }
    EXPECT_EQ(last, 3);
}

// The maker sorts a set by the length of its lines; a puzzle replaced by
// hand must keep that order and the set's span of lengths.
TEST(ShippedSets, EngineJudgedLinesAreOrderedByLength) {
    struct Case {
        const char* file;
        int shortest, longest;
    };
    const Case cases[] = {{"Chess Exercises for Beginners.pgn", 1, 3},
                          {"Winning Sacrifices and Combinations.pgn", 3, 7}};
    for (const Case& c : cases) {
        const ImportReport report = puzzles::parse_puzzle_text(read(c.file));
        ASSERT_GT(report.count(), 0) << c.file;
        int last = 0;
        for (const Puzzle& p : report.puzzles) {
            const int plies = int(p.solution_uci.size());
            EXPECT_GE(plies, std::max(last, c.shortest)) << c.file << " #" << p.index + 1;
            EXPECT_LE(plies, c.longest) << c.file << " #" << p.index + 1;
            last = plies;
        }
    }
}

}  // namespace
