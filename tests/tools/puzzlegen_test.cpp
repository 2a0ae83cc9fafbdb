// The puzzle maker's rules, on plain engine scores and positions: when the
// engine's best move is a puzzle's one answer, and when a first move gives
// material up; and that a check judges each position as a fresh engine would.
#include "tools/puzzlegen/engine_lines.h"
#include "tools/puzzlegen/puzzle_rules.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Every line built here carries the same single move, "a1a2", so the cases in the table differ
// only in their scores.
EngineLine cp(int centipawns) { return EngineLine{{"a1a2"}, centipawns, std::nullopt, 22}; }
// A negative count is a mate against the side to move, as the case with mate(-2) below shows.
EngineLine mate(int moves) { return EngineLine{{"a1a2"}, std::nullopt, moves, 22}; }

TEST(PuzzleRules, TheBestMoveMustBeTheOneAnswer) {
    struct Case {
        const char* what;
        std::vector<EngineLine> lines;
        bool one_answer;
    };
    // Read together, the cases fix the bounds. 450 against 290 passes (gap 1.60), while 400/260
    // (1.40) and 350/200 (exactly 1.50) fail, so the gap must be more than 1.50 pawns. 290 counts
    // as short of a win, but 310 and 320 do not. A lone best line passes at 250 and fails at 150
    // and 180. A mate in 1 beats a mate in 3, but a mate in 6 does not beat a mate in 8.
    const Case cases[] = {
        {"a mate at once beside a longer mate", {mate(1), mate(3)}, true},
        {"a mate at once beside a winning move", {mate(1), cp(900)}, true},
        {"two mates at once", {mate(1), mate(1)}, false},
        {"two mates of the same length", {mate(4), mate(4)}, false},
        {"a mate in 6 beside a mate in 8", {mate(6), mate(8)}, false},
        {"a mate beside a small edge", {mate(3), cp(250)}, true},
        {"a mate beside another win", {mate(3), cp(320)}, false},
        {"two moves scored alike", {cp(709), cp(709)}, false},
        {"a clear gap, the second short of a win", {cp(450), cp(290)}, true},
        {"a gap of 1.40", {cp(400), cp(260)}, false},
        {"a gap of exactly 1.50", {cp(350), cp(200)}, false},
        {"a wide gap but both win", {cp(800), cp(310)}, false},
        {"a best line that wins too little", {cp(180), cp(-300)}, false},
        {"the second line loses to a mate", {cp(500), mate(-3)}, true},
        {"one legal move that wins", {cp(250)}, true},
        {"one legal move that wins too little", {cp(150)}, false},
        {"the side to move is mated", {mate(-2)}, false},
        {"no line at all", {}, false},
    };
    // second_answer tests true when the position has a rival answer, so a one-answer position is
    // one where it tests false. The empty list and the mated side both expect it to test true, so
    // they are rejected too.
    for (const Case& c : cases)
        EXPECT_EQ(!puzzle_rules::second_answer(c.lines), c.one_answer) << c.what;
}

TEST(PuzzleRules, TheStoredMoveMustBeTheBestLinesMove) {
    // A default board is the starting position, where e2e4 parses.
    const chess::Board board;
    const chess::Move e4 = *board.parse_uci("e2e4");
    auto line = [](const char* move, int centipawns) { return EngineLine{{move}, centipawns, std::nullopt, 22}; };
    // The stored move is the best line's move, with a gap of 4.00 pawns: no flaw. The next check
    // fails because the best line plays d2d4. The last one fails because a gap of 1.00 is too
    // small, so flaw_of also applies the one-answer rule.
    EXPECT_FALSE(puzzle_rules::flaw_of(board, e4, {line("e2e4", 500), line("d2d4", 100)}));
    EXPECT_TRUE(puzzle_rules::flaw_of(board, e4, {line("d2d4", 500), line("e2e4", 100)}));
    EXPECT_TRUE(puzzle_rules::flaw_of(board, e4, {line("e2e4", 500), line("d2d4", 400)}));
}

TEST(PuzzleRules, AFirstMoveGivesMaterialUpByItsOwnExchange) {
    struct Case {
        const char* what;
        const char* fen;
        const char* move;
        bool gives_up;
    };
    // The false cases only look like losses: a king move under check, a knight answered by a piece
    // taking a pawn, a check on a square the side's own queen covers.
    const Case cases[] = {
        {"a king stepping out of check", "3k1r2/pR4R1/5p1p/2pP4/7P/1Pr2K2/6P1/8 w - - 0 39", "f3f4", false},
        {"a knight move answered by a desperado taking a pawn", "8/3b4/4pr2/2Pk4/1P2Rpr1/5N2/6P1/4RBK1 w - - 3 45",
         "f3e5", false},
        {"a knight check on a square its queen covers", "r1b2NQb/pp2k1q1/2p2n2/6N1/2B2B2/8/PPP3P1/RN2K3 w Q - 1 19",
         "f8g6", false},
        {"a queen check the knight takes", "6k1/2p2n1q/1r1p1Q1B/p3p2P/6P1/1P6/P3P3/5R1K w - - 1 39", "f6d8", true},
        {"a rook for a bishop", "4r3/q3bp1k/p1R3pp/1p1r3N/3p1P2/3Q4/PP3P1P/4R1K1 w - - 0 28", "e1e7", true},
        {"a pawn check the king takes", "8/8/1p6/8/pPK1k3/8/8/8 b - - 0 66", "b6b5", true},
    };
    for (const Case& c : cases) {
        const chess::Board board = *chess::Board::from_fen(c.fen);
        const auto move = board.parse_uci(c.move);
        // ASSERT ends the test, so a move that does not parse in its FEN is never passed to
        // gives_up_material.
        ASSERT_TRUE(move) << c.what;
        EXPECT_EQ(puzzle_rules::gives_up_material(board, *move), c.gives_up) << c.what;
    }
}

// What the engine searched before must leave no trace once it has forgotten:
// a close call of the check then does not hang on the puzzles before it. For
// Debian's stockfish the hash left by the first position moves the second's
// scores at depth 10, so a forget() that clears nothing fails here.
TEST(EngineLines, AfterForgettingTheEngineJudgesAsAFreshOne) {
    // Without an executable at this fixed path the test is skipped, not failed.
    const QString stockfish = QStringLiteral("/usr/games/stockfish");
    if (!QFileInfo(stockfish).isExecutable())
        GTEST_SKIP() << "no engine at " << stockfish.toStdString();
    // QCoreApplication keeps references to argc and argv, so both are locals that live as long as
    // app; argv ends with a null entry.
    int argc = 1;
    char name[] = "puzzlegen_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QString before = QStringLiteral("3krr2/p5pp/1qp2n2/n1b5/B4QN1/8/PPPP2PP/RNB2R1K b - - 0 17");
    const QString judged = QStringLiteral("8/2p3k1/2pp2bq/6RQ/p3P1P1/P5K1/1PP1N1P1/7r w - - 5 30");
    // Each call starts its own EngineLines, so the two runs share no engine process. Only the
    // second run analyses another position first and then calls forget().
    auto lines_of_judged = [&](bool after_another) {
        EngineLines engine;
        EXPECT_TRUE(engine.start(stockfish, 64));
        if (after_another) {
            engine.analyse(before, 10, 2);
            EXPECT_TRUE(engine.forget());
        }
        return engine.analyse(judged, 10, 2);
    };
    const std::vector<EngineLine> fresh = lines_of_judged(false);
    const std::vector<EngineLine> forgotten = lines_of_judged(true);
    // Both sizes are asserted before the loop indexes the two vectors side by side.
    ASSERT_EQ(fresh.size(), 2u);
    ASSERT_EQ(forgotten.size(), 2u);
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        // The principal variations are compared as joined text, so a difference in any move shows
        // in the message. Mate scores are not compared.
        EXPECT_EQ(forgotten[i].pv.join(' ').toStdString(), fresh[i].pv.join(' ').toStdString()) << "line " << i + 1;
        EXPECT_EQ(forgotten[i].cp, fresh[i].cp) << "line " << i + 1;
    }
}

}  // namespace
