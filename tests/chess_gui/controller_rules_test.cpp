/*
 * Table-driven checks of the controller's pure rules: engine command text, thinking and animation
 * times, the option handshake, game-end detection, evaluation comments, match scoring and labels,
 * game recording, and when a lost game may be continued. Each test builds its inputs directly,
 * mostly through after(), and compares them against literal expected values, printing the case's
 * inputs on failure.
 */
#include "chess_gui/controller_rules.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// An empty string means the standard start; otherwise the FEN is dereferenced unchecked, so it
// must parse, and each UCI move must be legal in turn because its parse is dereferenced too.
chess::Board after(const char* fen_or_empty, std::initializer_list<const char*> uci) {
    chess::Board b = *fen_or_empty ? *chess::Board::from_fen(fen_or_empty) : chess::Board();
    for (const char* m : uci) b.push(*b.parse_uci(m));
    return b;
}

// Entries are pinned by index, so inserting or reordering levels or presets shows up here; the
// default level is the one with depth 0.
TEST(ControllerTables, LevelsAndPresets) {
    EXPECT_STREQ(ELO_LEVELS[2].label, "Club");
    EXPECT_EQ(ELO_LEVELS[2].depth, 4);
    EXPECT_STREQ(ELO_LEVELS[DEFAULT_ELO_LEVEL].label, "Full Strength");
    EXPECT_EQ(ELO_LEVELS[DEFAULT_ELO_LEVEL].depth, 0);
    EXPECT_EQ(ELO_LEVELS[DEFAULT_ELO_LEVEL].elo, 2535);
    EXPECT_STREQ(TIME_PRESETS[6].label, "Rapid 15+10");
    EXPECT_EQ(TIME_PRESETS[6].base_s, 900);
    EXPECT_EQ(TIME_PRESETS[6].increment_s, 10);
    EXPECT_STREQ(TIME_PRESETS[11].label, "Unlimited");
    EXPECT_EQ(TIME_PRESETS[11].base_s, 0);
}

TEST(ControllerRules, PositionTextStartsFromTheBoardsRoot) {
    EXPECT_EQ(rules::position_string(chess::Board()), "startpos");
    EXPECT_EQ(rules::position_string(after("", {"e2e4", "e7e5"})), "startpos moves e2e4 e7e5");
    const char* fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    // A FEN root is prefixed with "fen" and takes the same moves suffix as startpos.
    EXPECT_EQ(rules::position_string(after(fen, {})), QString("fen ") + fen);
    EXPECT_EQ(rules::position_string(after(fen, {"e2e4"})), QString("fen ") + fen + " moves e2e4");
    // Counters count: the standard placement at move 5 is not "startpos".
    EXPECT_TRUE(rules::position_string(after("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 5", {}))
                    .startsWith("fen "));
}

TEST(ControllerRules, LimitsText) {
    // A nonzero move time wins, and the clocks 5 and 6 and the increment 2 are ignored.
    EXPECT_EQ(rules::limits_text(1000, 5, 6, 2, 0), "movetime 1000");
    // One increment is sent for both sides, and a depth is appended only when it is nonzero.
    EXPECT_EQ(rules::limits_text(0, 300000, 299000, 3000, 0), "wtime 300000 btime 299000 winc 3000 binc 3000");
    EXPECT_EQ(rules::limits_text(0, 0, 0, 0, 0), "wtime 0 btime 0 winc 0 binc 0");
    EXPECT_EQ(rules::limits_text(0, 60000, 60000, 0, 4), "wtime 60000 btime 60000 winc 0 binc 0 depth 4");
    EXPECT_EQ(rules::limits_text(500, 0, 0, 0, 1), "movetime 500 depth 1");
}

TEST(ControllerRules, ThinkingWindow) {
    struct Case {
        qint64 movetime, base;
        int move_number;
        qint64 clock, lo, hi;
    };
    const Case cases[] = {
        {0, 300000, 3, 300000, 750, 2700},   // blitz 5+0 at move 3: halved/0.6, cap 45000 not reached
        {1000, 0, 20, 0, 720, 1170},         // move time, middle game factors
        {0, 300000, 10, 2000, 500, 500},     // a short clock caps the window at 500 ms
        {0, 0, 8, 0, 2000, 6000},            // no clock
        {0, 60000, 31, 60000, 800, 2500},
        {0, 600000, 15, 600000, 3000, 9100},
        {0, 900000, 40, 10000, 1500, 1500},  // cap 1500 below the minimum 3000
    };
    for (const auto& c : cases) {
        // Each case gives its window bounds in ms; on failure the base and the move number
        // identify the row.
        const auto [lo, hi] = rules::think_window(c.movetime, c.base, c.move_number, c.clock);
        EXPECT_EQ(lo, c.lo) << c.base << " " << c.move_number;
        EXPECT_EQ(hi, c.hi) << c.base << " " << c.move_number;
    }
}

TEST(ControllerRules, GlideTime) {
    // The first two numbers are base and move time in ms; 900000 gives 250 and 900001 gives 350,
    // so the step happens just above 900000.
    const std::tuple<qint64, qint64, int> cases[] = {
        {0, 0, 250}, {0, 1000, 125}, {0, 100, 120}, {0, 10000, 400}, {60000, 0, 100},
        {300000, 0, 150}, {900000, 0, 250}, {900001, 0, 350},
    };
    for (const auto& [base, movetime, expected] : cases)
        EXPECT_EQ(rules::anim_duration_ms(base, movetime), expected) << base << " " << movetime;
}

// Option names are matched in lower case; Hash and Threads go out only when they are nonzero and
// differ from the engine's advertised default, and every handshake ends with ucinewgame and
// isready.
TEST(ControllerRules, OptionHandshakeSendsOnlyWhatTheEngineAdvertised) {
    const QSet<QString> all{"hash", "threads", "ownbook", "bookfile", "style", "syzygypath"};
    const QMap<QString, QString> defaults{{"hash", "256"}, {"threads", "1"}};
    struct Case {
        const char* what;
        QSet<QString> options;
        QMap<QString, QString> defaults;
        rules::EngineOptionSettings settings;
        QString champions;
        QStringList expected;
    };
    const QStringList tail{"ucinewgame", "isready"};
    // Settings read as style, hash, threads, GUI book, tablebase path and, last, the match flag; a
    // GUI book turns OwnBook off, and without one the champions path becomes BookFile.
    const Case cases[] = {
        {"default hash kept, own book on with champions", all, defaults, {"Linear", 256, 1, "", "/tb"},
         "/app/champions.bin",
         QStringList{"setoption name BookFile value /app/champions.bin", "setoption name OwnBook value true",
                     "setoption name Style value Linear", "setoption name SyzygyPath value /tb"} + tail},
        {"hash differs, GUI book switches the own book off", all, defaults, {"PeSTO", 64, 2, "/b.bin", ""}, "",
         QStringList{"setoption name Hash value 64", "setoption name Threads value 2",
                     "setoption name OwnBook value false", "setoption name Style value PeSTO"} + tail},
        {"unreadable default counts as different", {"hash"}, {{"hash", "abc"}}, {"PeSTO", 256, 1, "", ""}, "",
         QStringList{"setoption name Hash value 256"} + tail},
        {"zero sizes send nothing; no champions, no BookFile", all, {}, {"PeSTO", 0, 0, "", ""}, "",
         QStringList{"setoption name OwnBook value true", "setoption name Style value PeSTO"} + tail},
        {"an engine without options", {}, {}, {"Linear", 64, 4, "/b.bin", "/tb"}, "/c.bin", tail},
        {"a match engine plays its chosen book", all, defaults, {"PeSTO", 256, 1, "/b.bin", "", true}, "/c.bin",
         QStringList{"setoption name BookFile value /b.bin", "setoption name OwnBook value true",
                     "setoption name Style value PeSTO"} + tail},
        {"a match engine without BookFile cannot: its own book is off", {"ownbook"}, {},
         {"PeSTO", 0, 0, "/b.bin", "", true}, "/c.bin", QStringList{"setoption name OwnBook value false"} + tail},
        {"a match engine without a chosen book plays the default one", all, defaults,
         {"PeSTO", 256, 1, "", "", true}, "/c.bin",
         QStringList{"setoption name BookFile value /c.bin", "setoption name OwnBook value true",
                     "setoption name Style value PeSTO"} + tail},
    };
    // The expected lists fix the order as well: Hash, Threads, BookFile, OwnBook, Style,
    // SyzygyPath.
    for (const auto& c : cases)
        EXPECT_EQ(rules::option_handshake(c.options, c.defaults, c.settings, c.champions), c.expected) << c.what;
}

TEST(ControllerRules, GameEndInTestOrder) {
    struct Case {
        const char* fen;
        std::initializer_list<const char*> moves;
        const char* text;
        const char* result;
    };
    // Qf6+ still leaves Black Kg8, so it ends nothing; Qf7 against the cornered king is stalemate;
    // Kxd2 leaves two bare kings; the rook move a2a3 takes the halfmove clock from 99 to 100; and
    // the knights' double round trip brings the start position back a third time.
    const Case cases[] = {
        {"", {"f2f3", "e7e5", "g2g4", "d8h4"}, "Checkmate! Black wins!", "0-1"},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {"a1a8"}, "Checkmate! White wins!", "1-0"},
        {"7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", {"f7f6"}, "", ""},
        {"7k/8/6K1/5Q2/8/8/8/8 w - - 0 1", {"f5f7"}, "Draw by stalemate!", "1/2"},
        {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", {"e1d2"}, "Draw by insufficient material!", "1/2"},
        {"4k3/8/8/8/8/8/R7/4K3 w - - 99 80", {"a2a3"}, "Draw by 50-move rule!", "1/2"},
        {"", {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"}, "Draw by repetition!", "1/2"},
    };
    for (const auto& c : cases) {
        const auto end = rules::game_end(after(c.fen, c.moves));
        // An empty text marks a position that must not end the game.
        if (!*c.text) {
            EXPECT_FALSE(end) << c.fen;
            continue;
        }
        ASSERT_TRUE(end) << c.text;
        EXPECT_EQ(end->text, c.text);
        EXPECT_EQ(end->result, c.result);
    }
}

TEST(ControllerRules, EvaluationTexts) {
    // Centipawns are divided by 100 and shown with an explicit sign and two decimals, then the
    // depth, so 35 at depth 12 is +0.35/12.
    EXPECT_EQ(rules::eval_text(35, 12), "(+0.35/12)");
    EXPECT_EQ(rules::eval_text(-120, 8), "(-1.20/8)");
    EXPECT_EQ(rules::eval_text(0, 0), "(+0.00/0)");
    // Only a leading evaluation with two decimals is split off, and its sign is optional; the rest
    // is trimmed of the newline and spaces, and an evaluation anywhere else stays in the comment.
    const std::tuple<const char*, const char*, const char*> splits[] = {
        {"(+0.35/12) strong", "(+0.35/12)", "strong"},
        {"(-1.20/8)", "(-1.20/8)", ""},
        {"(+1/8)", "", "(+1/8)"},
        {"(0.50/3)\n  fine", "(0.50/3)", "fine"},
        {"good (+0.35/12)", "", "good (+0.35/12)"},
    };
    for (const auto& [comment, eval, rest] : splits) {
        const auto [e, c] = rules::split_eval(comment);
        EXPECT_EQ(e, eval) << comment;
        EXPECT_EQ(c, rest) << comment;
    }
    // The parts are joined with one space, which is left out when either part is empty.
    EXPECT_EQ(rules::join_eval("(+0.35/12)", "strong"), "(+0.35/12) strong");
    EXPECT_EQ(rules::join_eval("", "strong"), "strong");
    EXPECT_EQ(rules::join_eval("(+0.35/12)", ""), "(+0.35/12)");
}

TEST(ControllerRules, PairingsScoresAndLabels) {
    // Each pair appears once with the lower index first: n engines give n(n-1)/2 pairings, so 3
    // for three engines, 6 for four and none for one.
    EXPECT_EQ(rules::round_robin_pairings(3), (QList<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 2}}));
    EXPECT_EQ(rules::round_robin_pairings(4).size(), 6);
    EXPECT_EQ(rules::round_robin_pairings(1).size(), 0);
    // Engine 1 has White in odd games: a 1-0 in game 2 is engine 2's point.
    const QList<MatchResultRow> rows{{1, "1-0", "a", "b", 10}, {2, "1-0", "b", "a", 12}, {3, "1/2", "a", "b", 40}};
    // The tally is 1 + 0.5 for each side.
    EXPECT_EQ(rules::match_points(rows), (std::pair<double, double>{1.5, 1.5}));
    // The one-decimal form keeps the .0 for 2, while the shortest form drops it.
    EXPECT_EQ(rules::points_one_decimal(2), "2.0");
    EXPECT_EQ(rules::points_one_decimal(1.5), "1.5");
    EXPECT_EQ(rules::points_shortest(2), "2");
    EXPECT_EQ(rules::points_shortest(1.5), "1.5");
    EXPECT_EQ(rules::points_shortest(0), "0");
    // The engine name comes first with the style in parentheses; the true flag, or a name that is
    // Unknown or empty, leaves only the style.
    EXPECT_EQ(rules::make_label("Marovant v37", "Linear", false), "Marovant v37 (Linear)");
    EXPECT_EQ(rules::make_label("Marovant v37", "PeSTO", true), "PeSTO");
    EXPECT_EQ(rules::make_label("Unknown", "Linear", false), "Linear");
    EXPECT_EQ(rules::make_label("", "PeSTO", false), "PeSTO");
}

TEST(ControllerRules, RecordGameKeepsItsStartAndAnnotations) {
    const chess::Board start = *chess::Board::from_fen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    chess::Board b = start;
    const chess::Move e4 = *b.parse_uci("e2e4");
    b.push(e4);
    const chess::Move kd7 = *b.parse_uci("e8d7");
    const QList<MoveRecord> records{{e4, "e4", "(+0.35/12)", "strong", {1}}, {kd7, "Kd7", "(-0.10/9)", "", {}}};
    // A start other than the standard one is written as FEN and SetUp headers; EvalAndComment
    // joins both texts, and the move's nags carry over.
    const chess::Game joined = rules::record_game(start, records, rules::RecordComments::EvalAndComment);
    EXPECT_EQ(joined.headers.value("FEN"), start.fen());
    EXPECT_EQ(joined.headers.value("SetUp"), "1");
    ASSERT_EQ(joined.mainline_moves().size(), 2u);
    const chess::GameNode* first = joined.next();
    EXPECT_EQ(first->comment, "(+0.35/12) strong");
    EXPECT_EQ(first->nags, (std::set<int>{1}));
    // CommentOrEval keeps the comment when there is one and falls back to the evaluation
    // otherwise.
    const chess::Game either = rules::record_game(start, records, rules::RecordComments::CommentOrEval);
    EXPECT_EQ(either.next()->comment, "strong");
    EXPECT_EQ(either.next()->next()->comment, "(-0.10/9)");
    // The standard start adds no FEN header.
    EXPECT_FALSE(rules::record_game(chess::Board(), {}, rules::RecordComments::CommentOrEval).headers.contains("FEN"));
}

TEST(ContinueRule, OnlyAGameLostOnTimeAgainstALiveEngineContinues) {
    // With a record present, a running engine and every other field at its default, nothing is
    // refused.
    rules::ContinueState flagged;
    flagged.record_empty = false;
    flagged.engine_running = true;
    EXPECT_FALSE(rules::continue_refusal(flagged));

    struct Case {
        std::function<void(rules::ContinueState&)> change;
        const char* refusal;
    };
    const Case cases[] = {
        {[](rules::ContinueState& s) { s.game_active = true; }, "Game is still in progress."},
        {[](rules::ContinueState& s) { s.record_empty = true; }, "No game to continue."},
        {[](rules::ContinueState& s) { s.over_on_board = true; }, "The game is over and cannot be continued."},
        {[](rules::ContinueState& s) { s.resigned = true; }, "The game is over and cannot be continued."},
        {[](rules::ContinueState& s) { s.engine_running = false; },
         "Only a game against the engine that ran out of time can be continued."},
        {[](rules::ContinueState& s) { s.engine_vs_engine = true; },
         "Only a game against the engine that ran out of time can be continued."},
    };
    // Each case changes one field of that state; resignation and an over-the-board end share one
    // text, as do the last two cases.
    for (const Case& c : cases) {
        rules::ContinueState s = flagged;
        c.change(s);
        EXPECT_EQ(rules::continue_refusal(s), QString(c.refusal));
    }
    // A remainder of -700 ms gives 300000 and 4200 gives 304200, which is the remaining time plus
    // 300000 with the negative remainder counted as zero.
    EXPECT_EQ(rules::continued_clock(-700), 300000);
    EXPECT_EQ(rules::continued_clock(4200), 304200);
}

}  // namespace
