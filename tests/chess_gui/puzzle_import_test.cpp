// The puzzle import filter and the derived texts of a puzzle record.
#include "chess_gui/training/puzzles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Before 3. Qh5 Nf6 4. Qxf7#.
const std::string SCHOLAR = "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR w KQkq - 2 3";
// Thirteen plies is the first length counted as a full game. Twelve plies is still kept as a
// puzzle, as the twelve_plies_kept_thirteen_a_game case shows.
const std::string THIRTEEN_PLIES = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3";
const std::string TWELVE_PLIES = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5";

// The entry has an Event tag, plus SetUp and FEN tags only when fen is non-empty, then the
// movetext ending in "*". With empty moves the movetext is just " *".
std::string entry(const std::string& fen, const std::string& moves, const std::string& event = "White to play") {
    std::string tags = "[Event \"" + event + "\"]\n";
    if (!fen.empty())
        tags += "[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n";
    return tags + "\n" + moves + " *\n\n";
}

std::string repeat(int n, const std::string& text) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

// The expected outcome for one file: puzzles kept, the three skip counters, kept puzzles without a
// line, and whether the file reads as a puzzle set.
struct ImportCase {
    const char* name;
    std::string pgn;
    int count, skipped_games, skipped_no_fen, skipped_no_solution, unsolved;
    bool puzzle_set;
};

class ImportFilter : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportFilter, CountsAndVerdict) {
    const ImportCase& c = GetParam();
    const ImportReport report = puzzles::parse_puzzle_text(QByteArray::fromStdString(c.pgn));
    EXPECT_EQ(report.count(), c.count);
    EXPECT_EQ(report.skipped_games, c.skipped_games);
    EXPECT_EQ(report.skipped_no_fen, c.skipped_no_fen);
    EXPECT_EQ(report.skipped_no_solution, c.skipped_no_solution);
    EXPECT_EQ(report.unsolved, c.unsolved);
    EXPECT_EQ(report.looks_like_puzzle_set(), c.puzzle_set);
    // Kept puzzles are renumbered from 0 in file order. In the twelve-plies case, the third entry
    // gets index 1 because the 13-ply entry before it is skipped.
    for (int i = 0; i < report.count(); ++i)
        EXPECT_EQ(report.puzzles[i].index, i);
}

// Missing FEN tags with moves count as games, and missing or rule-breaking FENs with no moves
// count as skipped_no_fen. Entries without a line are skipped when others have lines (3 of 40) but
// all kept as unsolved when none has one (4 of 4). Ten kept against eight games is not a set,
// while two kept against one game is.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportFilter,
    ::testing::Values(
        ImportCase{"ten_short_positions", repeat(5, entry(START, "1. e4")) + repeat(5, entry(SCHOLAR, "3. Qh5 Nf6 4. Qxf7#")),
                   10, 0, 0, 0, 0, true},
        ImportCase{"full_games_from_fen", repeat(4, entry(START, THIRTEEN_PLIES)), 0, 4, 0, 0, 0, false},
        ImportCase{"ten_short_eight_long", repeat(10, entry(START, "1. e4")) + repeat(8, entry(START, THIRTEEN_PLIES)),
                   10, 8, 0, 0, 0, false},
        ImportCase{"three_of_forty_without_line", repeat(37, entry(START, "1. d4")) + repeat(3, entry(START, "")),
                   37, 0, 0, 3, 0, true},
        ImportCase{"no_entry_with_a_line", repeat(4, entry(START, "")), 4, 0, 0, 0, 4, true},
        ImportCase{"twelve_plies_kept_thirteen_a_game",
                   entry(START, TWELVE_PLIES) + entry(START, THIRTEEN_PLIES) + entry(START, "1. e4"), 2, 1, 0, 0, 0,
                   true},
        ImportCase{"game_without_fen", entry("", "1. e4 e5") + entry(START, "1. e4"), 1, 1, 0, 0, 0, true},
        ImportCase{"tags_without_fen_or_moves", entry("", "") + entry(START, "1. e4"), 1, 0, 1, 0, 0, true},
        ImportCase{"fen_the_rules_refuse", entry("8/8/8/8/8/8/8/9 w - - 0 1", "") + entry(START, "1. e4"), 1, 0, 1,
                   0, 0, true},
        ImportCase{"empty_file", "", 0, 0, 0, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// FEN and Event values are trimmed, and the moves become UCI. The comment kept is the first
// non-empty one after a move: the one before 1. e4 and the empty {} are both passed over.
TEST(PuzzleImport, KeepsFenAsWrittenEventAndFirstCommentAfterAMove) {
    const std::string pgn = "[Event \"  Black to play and win \"]\n[FEN \"  " + START +
                            "  \"]\n\n{before the first move} 1. e4 {} e5 { first note } 2. Nf3 {second} *\n\n" +
                            "[FEN \"" + START + "\"]\n\n1. d4 *\n";
    const ImportReport report = puzzles::parse_puzzle_text(QByteArray::fromStdString(pgn));
    ASSERT_EQ(report.count(), 2);
    const Puzzle& p = report.puzzles[0];
    EXPECT_EQ(p.fen.toStdString(), START);
    EXPECT_EQ(p.solution_uci, QStringList({"e2e4", "e7e5", "g1f3"}));
    EXPECT_EQ(p.stipulation, "Black to play and win");
    EXPECT_EQ(p.comment, "first note");
    // A missing Event tag is no stipulation.
    EXPECT_EQ(report.puzzles[1].stipulation, "");
    EXPECT_EQ(report.puzzles[1].comment, "");
}

TEST(PuzzleImport, UndecodableBytesAreReplacedNotFatal) {
    // The bytes 0xff and 0xfe are not valid UTF-8. Decoding replaces them with U+FFFD instead of
    // rejecting the entry.
    std::string pgn = entry(START, "1. e4", "White \xff\xfe to play");
    const ImportReport report = puzzles::parse_puzzle_text(QByteArray::fromStdString(pgn));
    ASSERT_EQ(report.count(), 1);
    EXPECT_TRUE(report.puzzles[0].stipulation.contains(QChar(0xFFFD)));
}

TEST(PuzzleImport, FilesAndNames) {
    QTemporaryDir dir;
    const QString path = dir.filePath("my.tactics.pgn");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(entry(SCHOLAR, "3. Qh5")));
    file.close();
    EXPECT_EQ(puzzles::parse_puzzle_pgn(path).count(), 1);
    // Only the last extension is dropped, so "my.tactics.pgn" becomes "my.tactics".
    EXPECT_EQ(puzzles::set_name_for(path), "my.tactics");
    // A file that cannot be opened throws rather than returning an empty report.
    EXPECT_THROW(puzzles::parse_puzzle_pgn(dir.filePath("missing.pgn")), std::runtime_error);
}

TEST(PuzzleRecord, ScoreForAttempt) {
    // Attempt 1 scores 100, attempt 2 scores 60 and attempt 3 scores 30. Every later attempt
    // scores 10, and zero or negative attempts score 0.
    const int expected[] = {0, 100, 60, 30, 10, 10, 10};
    for (int attempt = 0; attempt <= 6; ++attempt)
        EXPECT_EQ(puzzles::score_for_attempt(attempt), expected[attempt]) << attempt;
    EXPECT_EQ(puzzles::score_for_attempt(-3), 0);
}

// Builds a puzzle with only its position, line and stipulation set, for testing the derived texts.
Puzzle make(const std::string& fen, QStringList line, const QString& event = QString()) {
    Puzzle p;
    p.fen = QString::fromStdString(fen);
    p.solution_uci = std::move(line);
    p.stipulation = event;
    return p;
}

TEST(PuzzleRecord, DerivedTexts) {
    // The three-ply line gives the solver two moves, plies 1 and 3. Its mating end gives the label
    // "Mate in 2", which replaces the Event text in display_stipulation.
    const Puzzle mate = make(SCHOLAR, {"d1h5", "g8f6", "h5f7"}, "White to play and win a pawn");
    EXPECT_EQ(mate.user_move_count(), 2);
    EXPECT_EQ(mate.outcome_label(), "Mate in 2");
    EXPECT_EQ(mate.display_stipulation(), "Mate in 2");
    EXPECT_EQ(mate.solution_san(), "3. Qh5 Nf6 4. Qxf7#");
    EXPECT_EQ(mate.side_name(), "White");

    // With Black to move, the SAN numbering starts "2..." and the side name is Black.
    const Puzzle black = make("rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", {"d8h4"},
                              "  Black to play and win  ");
    EXPECT_EQ(black.side_name(), "Black");
    EXPECT_EQ(black.outcome_label(), "Mate in 1");
    EXPECT_EQ(black.solution_san(), "2... Qh4#");

    // Short stipulations are shown trimmed. The 70-character text and the "Collected games" title
    // both display as empty.
    EXPECT_EQ(make(START, {"e2e4"}, "  Black to play and win  ").display_stipulation(), "Black to play and win");
    EXPECT_EQ(make(START, {"e2e4"}, "Draw?").display_stipulation(), "Draw?");
    EXPECT_EQ(make(START, {"e2e4"}, QString(70, 'x') + " to play").display_stipulation(), "");
    EXPECT_EQ(make(START, {"e2e4"}, "Collected games, volume two").display_stipulation(), "");
    // Without a line the first move is judged by an engine.
    EXPECT_EQ(make(START, {}).user_move_count(), 1);
    EXPECT_FALSE(make(START, {}).has_solution());
    // An unreadable move ends the SAN and takes the mate label away.
    const Puzzle broken = make(SCHOLAR, {"d1h5", "zz99", "h5f7"});
    EXPECT_EQ(broken.solution_san(), "3. Qh5");
    EXPECT_EQ(broken.outcome_label(), "");
}

}  // namespace
