// The trainer's logic without its window: scoring, replies, verdicts of a
// scripted judging engine, the clock and what reaches the store.
#include "chess_gui/training/tactics_session.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using tactics::TacticsSession;

// 1. e4 e5 2. Bc4 Nc6 3. Qf3 Nd4: 4. Qxf7# is the only mate.
const QString MATE_IN_ONE = "r1bqkbnr/pppp1ppp/8/4p3/2BnP3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4";
// 3. Qh5 Nf6 4. Qxf7#.
const QString SCHOLAR = "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR w KQkq - 2 3";
// The standard start position, reused by puzzles that need no particular setup.
const QString START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

Puzzle puzzle(const QString& fen, const QStringList& line) {
    Puzzle p;
    p.fen = fen;
    // The index stays unset here; Harness numbers the puzzles by their position in the list.
    p.solution_uci = line;
    return p;
}

// One engine line for a move: a centipawn score or a mate count, with the move alone as its
// principal variation.
analysis::MoveAnalysis line(const std::string& uci, std::optional<long long> cp, std::optional<long long> mate = {}) {
    analysis::MoveAnalysis a;
    a.move_uci = uci;
    a.eval_cp = cp;
    a.eval_mate = mate;
    a.pv = {uci};
    return a;
}

// Parses a move written in a test; every text given here is well formed.
chess::Move uci(const QString& text) { return *chess::Move::from_uci(text.toStdString()); }

// A judging engine that answers from a table and counts its calls.
struct ScriptedJudge {
    // Answers are keyed by FEN. An unknown FEN yields an empty list, which the session treats as
    // an engine failure, as the engine_failed case shows.
    std::map<QString, std::vector<analysis::MoveAnalysis>> answers;
    int calls = 0;
    tactics::Judge judge() {
        // The lambda captures this, so the ScriptedJudge must outlive the session. The tests
        // declare it before the Harness, which keeps that order.
        return [this](const QString& fen) {
            ++calls;
            auto it = answers.find(fen);
            return it == answers.end() ? std::vector<analysis::MoveAnalysis>{} : it->second;
        };
    }
};

struct Harness {
    std::vector<tactics::AttemptResult> results;
    std::vector<int> stored;
    double clock = 0;
    std::unique_ptr<TacticsSession> session;

    // Puzzles are numbered by list position before the session takes them. The callbacks are wired
    // before load(0), yet that first load records nothing: after one advance the store holds only
    // {1}.
    Harness(std::vector<Puzzle> list, tactics::Judge judge = {}) {
        for (int i = 0; i < int(list.size()); ++i)
            list[i].index = i;
        session = std::make_unique<TacticsSession>(std::move(list), std::move(judge));
        session->on_result = [this](const tactics::AttemptResult& r) { results.push_back(r); };
        session->on_position_stored = [this](int i) { stored.push_back(i); };
        // The session reads time only through now, so a test moves the clock by setting this
        // field. With 0 at load and 7.5 at the solve, the result reports 7.5 seconds.
        session->now = [this] { return clock; };
        session->load(0);
    }
    TacticsSession& s() { return *session; }
};

struct ScoreCase {
    int wrong_tries;
    int score;
    const char* attempts_text;
};

class Scoring : public ::testing::TestWithParam<ScoreCase> {};

// The worth of a solve falls with each wrong try: 0 wrong tries give 100, 1 gives 60, and 4 give
// 10. The wording switches from "first attempt" to "N attempts".
TEST_P(Scoring, OnePlyLineSolvesAtTheWorthOfTheAttempt) {
    Harness h({puzzle(MATE_IN_ONE, {"f3f7"}), puzzle(START, {"e2e4"})});
    for (int i = 0; i < GetParam().wrong_tries; ++i) {
        h.s().play(uci("f3f6"));
        EXPECT_EQ(h.s().status(), QString::fromUtf8("Not the move \u2014 try again."));
        EXPECT_EQ(h.s().status_colour(), "ml_nag");
    }
    h.clock = 7.5;
    h.s().play(uci("f3f7"));
    EXPECT_EQ(h.s().status(), QString::fromUtf8("Solved \u2014 %1%").arg(GetParam().score));
    EXPECT_EQ(h.s().status_colour(), "ml_eco");
    EXPECT_EQ(h.s().detail(), QString("Qxf7# (%1).\nNext puzzle in a moment...").arg(GetParam().attempts_text));
    ASSERT_EQ(h.results.size(), 1u);
    EXPECT_TRUE(h.results[0].solved);
    EXPECT_EQ(h.results[0].attempts, GetParam().wrong_tries + 1);
    EXPECT_EQ(h.results[0].score, GetParam().score);
    EXPECT_DOUBLE_EQ(h.results[0].seconds, 7.5);
    // After a solve, input is closed and an advance is pending, but the session moves on only when
    // advance is called.
    EXPECT_FALSE(h.s().input_enabled());
    EXPECT_TRUE(h.s().advance_pending());
    h.s().advance();
    EXPECT_EQ(h.s().position(), 1);
    // Only the position advanced to, 1, reaches the store.
    EXPECT_EQ(h.stored, std::vector<int>{1});
}

INSTANTIATE_TEST_SUITE_P(Attempts, Scoring,
                         ::testing::Values(ScoreCase{0, 100, "first attempt"}, ScoreCase{1, 60, "2 attempts"},
                                           ScoreCase{4, 10, "5 attempts"}));

TEST(TacticsSession, RepliesArePlayedAndLongerLinesSayKeepGoing) {
    Harness h({puzzle(START, {"e2e4", "e7e5"}), puzzle(SCHOLAR, {"d1h5", "g8f6", "h5f7"})});
    // The line has two plies, so the user's e4 is answered automatically with e5. That finishes
    // the puzzle with two moves on the board.
    h.s().play(uci("e2e4"));
    EXPECT_TRUE(h.s().finished());
    EXPECT_EQ(h.s().board().move_stack().size(), 2u);
    EXPECT_EQ(h.s().last_move(), uci("e7e5"));
    h.s().advance();  // the last puzzle is next
    // A three-ply line counts as two moves for the user, the first and the third, and is described
    // as mate in 2.
    EXPECT_EQ(h.s().stipulation_html(), QString::fromUtf8("<b>White to move</b> \u2014 Mate in 2 &nbsp;\u00b7&nbsp; 2 moves"));

    h.s().play(uci("d1f3"));  // wrong: remembered for Check my move, which needs an engine
    // No judge was given, so checking the rejected move stays disabled even though the move is
    // remembered.
    EXPECT_FALSE(h.s().check_enabled());
    EXPECT_EQ(h.s().detail(), "Qf3 isn't the answer. Solving now is worth 60%.\nIf you think Qf3 also wins, use Check my move.");
    h.s().play(uci("d1h5"));
    EXPECT_EQ(h.s().status(), QString::fromUtf8("Qh5 \u2014 correct."));
    EXPECT_EQ(h.s().detail(), "Opponent replied. Keep going.");
    EXPECT_TRUE(h.s().input_enabled());
    h.s().play(uci("h5f7"));
    EXPECT_EQ(h.s().status(), QString::fromUtf8("Solved \u2014 60%"));
    // No "Next puzzle" line is added after the last puzzle in the set.
    EXPECT_EQ(h.s().detail(), "Qxf7# (2 attempts).");  // the last puzzle: no "next" line
    h.s().advance();
    EXPECT_EQ(h.s().status(), "Set complete.");
    EXPECT_EQ(h.s().detail(), "That was the last puzzle in this set.");
}

struct CheckCase {
    const char* name;
    std::vector<analysis::MoveAnalysis> lines;
    bool solves;
    QString text;  // the detail's note when solved, else the information box
};

class CheckMyMove : public ::testing::TestWithParam<CheckCase> {};

// The rejected move is judged once against the scripted lines for the position. A vindicated move
// counts as solved at its original worth and attempt count, so it scores 100 on the first attempt.
TEST_P(CheckMyMove, JudgesTheRejectedMove) {
    ScriptedJudge judge;
    judge.answers[MATE_IN_ONE] = GetParam().lines;
    Harness h({puzzle(MATE_IN_ONE, {"f3f7"})}, judge.judge());
    h.s().play(uci("f3f6"));
    ASSERT_TRUE(h.s().check_enabled());
    const auto box = h.s().check_my_move();
    if (GetParam().solves) {
        EXPECT_FALSE(box.has_value());
        EXPECT_TRUE(h.s().finished());
        EXPECT_EQ(h.s().status(), QString::fromUtf8("Solved \u2014 100%"));
        EXPECT_EQ(h.s().detail(), "Qf6 (first attempt). " + GetParam().text);
        EXPECT_EQ(h.s().last_move(), uci("f3f6"));
        ASSERT_EQ(h.results.size(), 1u);
        EXPECT_EQ(h.results[0].attempts, 1);
    } else {
        EXPECT_EQ(box.value_or("none"), GetParam().text);
        EXPECT_FALSE(h.s().finished());
        EXPECT_TRUE(h.results.empty());
    }
    EXPECT_EQ(judge.calls, 1);
    // A second look uses the lines already known; a failure is not remembered.
    h.s().check_my_move();
    // Lines the judge returned are kept, so a second check makes no call. An empty answer is not
    // kept, so the check asks the judge again.
    EXPECT_EQ(judge.calls, GetParam().lines.empty() ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, CheckMyMove,
    ::testing::Values(
        CheckCase{"within_tolerance", {line("f3f7", 500), line("f3f6", 430)}, true,
                  "Not the book line, but the engine agrees it wins."},
        CheckCase{"both_mate_whatever_the_gap", {line("f3f7", {}, 1), line("f3f6", {}, 4)}, true,
                  "Not the book line, but it mates too (mate in 4)."},
        CheckCase{"gives_up_too_much", {line("f3f7", 300), line("f3f6", 150)}, false,
                  "Qf6 doesn't hold up.\n\nIt gives up 1.50 pawns against the best move."},
        CheckCase{"not_among_the_lines", {line("f3f7", 300), line("c4f7", 150)}, false,
                  "Qf6 doesn't hold up.\n\nThe engine doesn't rate it among its top 2 moves."},
        CheckCase{"engine_failed", {}, false, "No engine available to judge this move."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TacticsSession, EngineGradesSetsWithoutLinesOncePerPosition) {
    ScriptedJudge judge;
    judge.answers[START] = {line("e2e4", 40), line("d2d4", 35), line("a2a3", -60)};
    // Puzzles without a line are graded by the judge. a3 at -60 against the best 40 is 1.00 pawn
    // worse, so it is rejected and not played. d4 at 35 is 5 cp short of the best and is accepted.
    Harness h({puzzle(START, {}), puzzle(START, {})}, judge.judge());
    h.s().play(uci("a2a3"));
    EXPECT_EQ(h.s().status(), QString::fromUtf8("Not the move \u2014 try again."));
    EXPECT_EQ(h.s().detail(), "a3: It gives up 1.00 pawns against the best move.\nSolving now is worth 60%.");
    EXPECT_EQ(h.s().board().move_stack().size(), 0u);
    h.s().play(uci("d2d4"));
    EXPECT_EQ(h.s().status(), QString::fromUtf8("Solved \u2014 60%"));
    EXPECT_EQ(h.s().detail(), "d4 (2 attempts). The engine agrees it wins.\nNext puzzle in a moment...");
    EXPECT_EQ(judge.calls, 1);
    h.s().go_next();
    h.s().show_solution();
    EXPECT_EQ(h.s().detail(), "Engine's answer: e4");
    // The second puzzle has the same FEN, and showing its answer makes no new call to the judge.
    EXPECT_EQ(judge.calls, 1);

    Harness no_engine({puzzle(START, {})});
    no_engine.s().play(uci("e2e4"));
    // With no judge, a move in a puzzle without a line is refused before it counts, so attempts
    // stay at 0.
    EXPECT_EQ(no_engine.s().status(), "No engine configured.");
    EXPECT_EQ(no_engine.s().attempts(), 0);
    no_engine.s().show_solution();
    EXPECT_EQ(no_engine.s().detail(), "No engine available to show the answer.");
}

TEST(TacticsSession, ShownSolutionRecordsZeroAndWaitsForTheUser) {
    Harness h({puzzle(SCHOLAR, {"d1h5", "g8f6", "h5f7"}), puzzle(START, {"e2e4"})});
    // The wrong try counts as one attempt. Showing the solution then plays the whole line, ending
    // in mate, and records a score of 0 as shown, not solved.
    h.s().play(uci("d1f3"));
    h.s().show_solution();
    EXPECT_EQ(h.s().status(), QString::fromUtf8("Solution shown \u2014 0%"));
    EXPECT_EQ(h.s().detail(), "Solution: 3. Qh5 Nf6 4. Qxf7#");
    EXPECT_TRUE(h.s().board().is_checkmate());
    // A shown solution sets no pending advance, so the user moves on.
    EXPECT_FALSE(h.s().advance_pending());
    EXPECT_EQ(h.s().worth(), 0);
    ASSERT_EQ(h.results.size(), 1u);
    EXPECT_FALSE(h.results[0].solved);
    EXPECT_TRUE(h.results[0].shown);
    EXPECT_EQ(h.results[0].attempts, 1);
    EXPECT_EQ(h.results[0].score, 0);
    // Moves played after the puzzle has finished add no result.
    h.s().play(uci("e2e4"));  // finished: moves are ignored
    EXPECT_EQ(h.results.size(), 1u);
}

TEST(TacticsSession, ThirtySecondClockTurnsRedThenTimesOutAndAdvances) {
    Harness h({puzzle(SCHOLAR, {"d1h5", "g8f6", "h5f7"}), puzzle(START, {"e2e4"})});
    // The default limit is 30 seconds. After 19 ticks, 11 seconds remain and the clock is still
    // green; the 20th tick reaches 10 and turns it red. Ten more ticks run out the time: the
    // puzzle is recorded as shown at 0% and an advance is set pending.
    EXPECT_EQ(tactics::clock_text(h.s().clock_seconds()), "0:30");
    EXPECT_EQ(h.s().clock_colour(), tactics::CLOCK_GREEN);
    for (int i = 0; i < 19; ++i)
        h.s().tick();
    EXPECT_EQ(tactics::clock_text(h.s().clock_seconds()), "0:11");
    EXPECT_EQ(h.s().clock_colour(), tactics::CLOCK_GREEN);
    h.s().tick();
    EXPECT_EQ(tactics::clock_text(h.s().clock_seconds()), "0:10");
    EXPECT_EQ(h.s().clock_colour(), tactics::CLOCK_RED);
    for (int i = 0; i < 10; ++i)
        h.s().tick();
    EXPECT_EQ(tactics::clock_text(h.s().clock_seconds()), "0:00");
    EXPECT_EQ(h.s().status(), QString::fromUtf8("Time up \u2014 0%"));
    EXPECT_EQ(h.s().clock_colour(), tactics::CLOCK_GREEN);  // finished
    EXPECT_FALSE(h.s().clock_running());
    ASSERT_EQ(h.results.size(), 1u);
    EXPECT_TRUE(h.results[0].shown);
    EXPECT_TRUE(h.s().advance_pending());
    h.s().advance();
    EXPECT_EQ(h.s().position(), 1);
    EXPECT_EQ(h.stored, std::vector<int>{1});
    // The next puzzle starts with the full 30 seconds again.
    EXPECT_EQ(tactics::clock_text(h.s().clock_seconds()), "0:30");
}

TEST(TacticsSession, NoLimitCountsUpAndAChangedLimitRestartsTheClock) {
    Harness h({puzzle(START, {"e2e4"}), puzzle(START, {"d2d4"})});
    h.s().tick();
    // A limit of 0 restarts the clock counting up from zero; 65 ticks read as 1:05, and the clock
    // never turns red.
    h.s().set_limit(0);
    EXPECT_EQ(tactics::clock_text(h.s().clock_seconds()), "0:00");
    for (int i = 0; i < 65; ++i)
        h.s().tick();
    EXPECT_EQ(tactics::clock_text(h.s().clock_seconds()), "1:05");
    EXPECT_EQ(h.s().clock_colour(), tactics::CLOCK_GREEN);
    // Moving on records nothing for the puzzle left; the limit carries over.
    h.s().go_next();
    EXPECT_TRUE(h.results.empty());
    EXPECT_EQ(h.s().clock_seconds(), 0);
    h.s().play(uci("d2d4"));
    // A new limit set on a finished puzzle leaves its clock alone. The previous puzzle then loads
    // with the new limit of 60.
    h.s().set_limit(60);  // finished: the clock stays
    EXPECT_EQ(h.s().clock_seconds(), 0);
    h.s().go_previous();
    EXPECT_EQ(h.s().clock_seconds(), 60);
    EXPECT_EQ(h.stored, (std::vector<int>{1, 0}));
}

TEST(TacticsSession, DamagedLinesNeverStrandThePuzzle) {
    // A stored reply that is no legal move: the user's move stands as the solution.
    Harness h({puzzle(START, {"e2e4", "e2e4", "d2d4"})});
    h.s().play(uci("e2e4"));
    EXPECT_TRUE(h.s().finished());
    EXPECT_EQ(h.s().status(), QString::fromUtf8("Solved \u2014 100%"));
    // An unreadable position can be left, not played.
    Harness broken({puzzle("not a fen", {"e2e4"}), puzzle(START, {"e2e4"})});
    EXPECT_FALSE(broken.s().input_enabled());
    broken.s().go_next();
    EXPECT_TRUE(broken.s().input_enabled());
}

TEST(TacticsSession, EmptySetSaysSo) {
    // An empty set shows a message and disables both showing a solution and moving on.
    Harness h({});
    EXPECT_EQ(h.s().status(), "This set has no puzzles.");
    EXPECT_FALSE(h.s().show_enabled());
    EXPECT_FALSE(h.s().next_enabled());
}

}  // namespace
