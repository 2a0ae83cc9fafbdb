// The engine as a host sees it: lines in, lines out, over pipes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/standard_positions.h"
#include "uci_pipe.h"

namespace {

using Lines = std::vector<std::string>;

// The exact reply to "uci", ten lines, compared line by line and in order: any change to the
// engine's options must be copied here.
const Lines UCI_REPLY = {
    "id name Marovant v37",
    "id author You",
    "option name Hash type spin default 256 min 1 max 2048",
    "option name Threads type spin default 1 min 1 max 1",
    "option name MultiPV type spin default 1 min 1 max 256",
    "option name OwnBook type check default false",
    "option name BookFile type string default champions.bin",
    "option name Style type combo default PeSTO var PeSTO var Linear",
    "option name SyzygyPath type string default <empty>",
    "uciok",
};

// The twenty start moves in the order the engine prints its divide: single pawn steps a to h,
// double steps a to h, then the knights. The comparison depends on this order.
const Lines START_DIVIDE = {"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4", "b2b4",
                            "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};

// One count serves every move because from the start each move has the same subtree size: 1 at
// depth one, 20 at depth two.
Lines divide_lines(const std::string& count) {
    Lines lines;
    for (const std::string& m : START_DIVIDE) lines.push_back(m + ": " + count);
    return lines;
}

// The lines of a "d" diagram after the board: side, castling, en passant, counters.
Lines diagram_tail(const Lines& out) {
    Lines tail;
    // Only these prefixes are kept; "EP square:" appears only when one is set, so a tail has three
    // or four lines.
    for (const std::string& line : out)
        if (line.rfind("Side:", 0) == 0 || line.rfind("Castling:", 0) == 0 || line.rfind("EP square:", 0) == 0 ||
            line.rfind("50-move:", 0) == 0)
            tail.push_back(line);
    return tail;
}

TEST(UciDialogue, IdentifiesWithTheTenLinesEveryTime) {
    // Two full replies in a row show that a second "uci" is answered in full again.
    Lines twice = UCI_REPLY;
    twice.insert(twice.end(), UCI_REPLY.begin(), UCI_REPLY.end());
    EXPECT_EQ(twice, run_engine({"uci", "uci"}));
}

TEST(UciDialogue, IgnoresLinesThatAreNotCommands) {
    // Only the last "isready" gets an answer: trailing blanks make "uci ", "isready " and "quit "
    // unknown, so the engine goes on, and the unknown or incomplete setoption lines print nothing.
    EXPECT_EQ(Lines{"readyok"}, run_engine({"uci ", "isready ", "d ", "eval ", "stop", "stop ", "foo", "",
                                            "debug on", "register later", "ponderhit", "ucinewgame ", "quit ",
                                            "setoption name Threads value 4", "setoption name Foo value 1",
                                            "setoption value 3", "setoption name Hash", "isready"}));
    // After "quit" the engine ends without reading further, so the "isready" behind it gets no
    // answer.
    EXPECT_EQ(Lines{}, run_engine({"quit", "isready"}));
}

TEST(UciDialogue, ALoneCarriageReturnEndsALine) {
    UciPipe engine;
    // Each lone "\r" ends a line, so the ten "uci" lines plus "readyok" give eleven.
    engine.send("uci\risready\r");
    const Lines out = engine.read_until("readyok", 5000);
    ASSERT_EQ(out.size(), UCI_REPLY.size() + 1);
    EXPECT_EQ(out.back(), "readyok");
    engine.close_input();
    EXPECT_EQ(0, engine.wait_exit());
}

TEST(UciDialogue, EndsWithExitCodeZeroOnQuitAndOnEndOfInput) {
    // Runs once ending by "quit" with input still open, and once by end of input without "quit".
    for (bool quit : {true, false}) {
        UciPipe engine;
        engine.send("isready");
        if (quit) engine.send("quit");
        std::string line;
        ASSERT_TRUE(engine.read_line(line));
        EXPECT_EQ("readyok", line);
        if (!quit) engine.close_input();
        EXPECT_EQ(0, engine.wait_exit()) << (quit ? "quit" : "end of input");
    }
}

TEST(UciDialogue, SurvivesAHostThatStopsReading) {
    UciPipe engine;
    // With output closed before any reply, every write by the engine fails; it must still read all
    // fifty lines and exit with 0 once input ends.
    engine.close_output();
    for (int i = 0; i < 50; ++i) engine.send("uci");
    engine.close_input();
    EXPECT_EQ(0, engine.wait_exit());
}

TEST(UciDialogue, OtherCommandLineArgumentsStartTheDialogue) {
    for (const char* arg : {"foo", "uci"}) {
        const TempDir dir;
        // The argument is passed after the program name, and neither value changes the dialogue:
        // the only reply is to "isready".
        UciPipe engine({arg}, dir.path);
        engine.send("isready");
        engine.close_input();
        EXPECT_EQ(Lines{"readyok"}, engine.read_all()) << arg;
        EXPECT_EQ(0, engine.wait_exit());
    }
}

TEST(UciDebugCommands, PerftPrintsTheDivideInGenerationOrder) {
    Lines depth_one = divide_lines("1");
    depth_one.push_back("Total: 20");
    // Each of these six lines gives the same depth-one divide, so expected holds six copies of it.
    const std::vector<std::string> commands = {"perft", "perft 1", "perft 0", "perft -3", "perftx", "perfttest "};
    Lines expected;
    for (std::size_t i = 0; i < commands.size(); ++i) expected.insert(expected.end(), depth_one.begin(), depth_one.end());
    Lines depth_two = divide_lines("20");
    depth_two.push_back("Total: 400");
    expected.insert(expected.end(), depth_two.begin(), depth_two.end());
    // "perft 2" at the end checks depth two: twenty replies to each of twenty moves give 400.
    std::vector<std::string> all = commands;
    all.push_back("perft 2");
    EXPECT_EQ(expected, run_engine(all));
    // Only the total is checked for this position, being the last line of output.
    const Lines kiwipete = run_engine({std::string("position fen ") + test_positions::KIWIPETE, "perft 2"});
    ASSERT_FALSE(kiwipete.empty());
    EXPECT_EQ("Total: 2039", kiwipete.back());
}

TEST(UciDebugCommands, DuplicateAndLegalityChecks) {
    // The lone rook on a1 has 7 moves along its file and 7 along its rank, 14 in all; "perft 1"
    // there prints no moves and "Total: 0". The first pair runs on the start position, the last on
    // POSITION_4.
    EXPECT_EQ((Lines{"Total pseudo-legal: 20, Duplicates: 0", "No illegal moves found among move_is_legal=true set.",
                     "Total: 0", "Total pseudo-legal: 14, Duplicates: 0",
                     "No illegal moves found among move_is_legal=true set.", "Total pseudo-legal: 38, Duplicates: 0",
                     "No illegal moves found among move_is_legal=true set."}),
              run_engine({"dupcheck", "illegalcheck", "position fen 8/8/8/8/8/8/8/R7 w - - 0 1", "perft 1", "dupcheck",
                          "illegalcheck",
                          std::string("position fen ") + test_positions::POSITION_4, "dupcheck",
                          "illegalcheck"}));
}

TEST(UciDebugCommands, BoardDiagram) {
    const Lines out = run_engine({"d"});
    // Blank line, seventeen lines of borders and ranks, file letters, blank line, and three tail
    // lines, since the start has no en passant square: 1 + 17 + 1 + 1 + 3 = 23.
    ASSERT_EQ(23u, out.size());
    EXPECT_EQ("", out[0]);
    EXPECT_EQ("  +---+---+---+---+---+---+---+---+", out[1]);
    EXPECT_EQ("8 | r | n | b | q | k | b | n | r |", out[2]);
    EXPECT_EQ("1 | R | N | B | Q | K | B | N | R |", out[16]);
    EXPECT_EQ("    a   b   c   d   e   f   g   h", out[18]);
    EXPECT_EQ("", out[19]);
    // The diagram's tail for the start position, which the position cases below reuse.
    EXPECT_EQ((Lines{"Side: white", "Castling: KQkq", "50-move: 0, Hash: e2adaad23b96d882"}), diagram_tail(out));
}

struct PositionCase {
    std::vector<std::string> commands;  // "d" is added
    Lines tail;
};

const std::string START_HASH = "50-move: 0, Hash: e2adaad23b96d882";

// The cases show that a repeated or unreadable move ("e2e4 e2e4", "zz") is skipped while the moves
// after it are still played, and that a promotion with an upper-case or no letter is refused.
// "position foo" and "ucinewgame " keep the last position, while "positionstartpos" and
// "ucinewgame" both leave the start. Refused castling rights and en passant squares are dropped,
// and ten ranks or nine pawns on one rank give the same result as an empty "position fen".
const PositionCase POSITION_CASES[] = {
    {{"position startpos moves e2e4 e7e5"}, {"Side: white", "Castling: KQkq", "EP square: e6", "50-move: 0, Hash: 6ec82ba2177183b1"}},
    {{"position startpos moves e2e4 e2e4 e7e5"}, {"Side: white", "Castling: KQkq", "EP square: e6", "50-move: 0, Hash: 6ec82ba2177183b1"}},
    {{"position startpos moves e2e4 zz e7e5"}, {"Side: white", "Castling: KQkq", "EP square: e6", "50-move: 0, Hash: 6ec82ba2177183b1"}},
    {{"position   startpos   moves   e2e4   e7e5"}, {"Side: white", "Castling: KQkq", "EP square: e6", "50-move: 0, Hash: 6ec82ba2177183b1"}},
    {{"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4 e7e5 e1e2"},
     {"Side: black", "Castling: kq", "50-move: 1, Hash: 6ca51b45ae68a050"}},
    {{"position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR b kq - 1 2"},
     {"Side: black", "Castling: kq", "50-move: 1, Hash: 6ca51b45ae68a050"}},
    // Promotions need their lower-case letter.
    {{"position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8"}, {"Side: white", "Castling: ", "50-move: 0, Hash: 9fe34f84a05a34ab"}},
    {{"position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8Q"}, {"Side: white", "Castling: ", "50-move: 0, Hash: 9fe34f84a05a34ab"}},
    {{"position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8q"}, {"Side: black", "Castling: ", "50-move: 0, Hash: 354c2de870cf968f"}},
    {{"position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8n"}, {"Side: black", "Castling: ", "50-move: 0, Hash: 90d83a1756a573a6"}},
    {{"position startpos moves e2e4", "position foo"}, {"Side: black", "Castling: KQkq", "EP square: e3", "50-move: 0, Hash: 9920ca2c579d60a6"}},
    {{"position startpos moves e2e4", "positionstartpos"}, {"Side: white", "Castling: KQkq", START_HASH}},
    {{"position startpos moves e2e4", "ucinewgame"}, {"Side: white", "Castling: KQkq", START_HASH}},
    {{"position startpos moves e2e4", "ucinewgame "}, {"Side: black", "Castling: KQkq", "EP square: e3", "50-move: 0, Hash: 9920ca2c579d60a6"}},
    {{"position startpos moves g1f3 g8f6 h1g1 h8g8 g1h1 g8h8"}, {"Side: white", "Castling: Qq", "50-move: 6, Hash: 0f761e7a282acdf7"}},
    {{"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"}, {"Side: white", "Castling: KQkq", START_HASH}},
    // FEN text shorter than six fields still takes its moves.
    {{"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - moves e2e4"},
     {"Side: black", "Castling: KQkq", "EP square: e3", "50-move: 0, Hash: 9920ca2c579d60a6"}},
    {{"position fen"}, {"Side: white", "Castling: ", "50-move: 0, Hash: 5f998ed742965dbe"}},
    // Malformed FENs are cut short, cleaned or refused, never taken as they stand.
    {{"position fen 4k3/8/8/8/8/8/8/4K3 w K - 0 1"}, {"Side: white", "Castling: ", "50-move: 0, Hash: f278523aa886c97a"}},
    {{"position fen 4k3/8/8/8/8/8/8/4K3 w - z9 0 1"}, {"Side: white", "Castling: ", "50-move: 0, Hash: f278523aa886c97a"}},
    {{"position fen 8/8/8/8/8/8/8/8/8/8 w - - 0 1"}, {"Side: white", "Castling: ", "50-move: 0, Hash: 5f998ed742965dbe"}},
    {{"position fen ppppppppp/8/8/8/8/8/8/4K2k w - - 0 1"}, {"Side: white", "Castling: ", "50-move: 0, Hash: 5f998ed742965dbe"}},
};

// Every case starts with a full "position" line, so one engine runs them all.
TEST(UciPosition, SetsUpTheLoopPosition) {
    // All cases run in one engine, with "d" after each, so every case depends on its first line
    // setting the whole position.
    std::vector<std::string> commands;
    for (const PositionCase& c : POSITION_CASES) {
        commands.insert(commands.end(), c.commands.begin(), c.commands.end());
        commands.push_back("d");
    }
    // The tails come back as one list; the loop below cuts it into one tail per case.
    const Lines tails = diagram_tail(run_engine(commands));
    std::size_t at = 0;
    for (const PositionCase& c : POSITION_CASES) {
        Lines tail;
        // A tail ends at its "50-move:" line and holds at most four lines; a lost line moves the
        // cut, so the cases after it fail too and show where it happened.
        while (at < tails.size() && tail.size() < 4) {
            tail.push_back(tails[at++]);
            if (tail.back().rfind("50-move:", 0) == 0) break;
        }
        EXPECT_EQ(c.tail, tail) << c.commands.front();
    }
}

TEST(UciPosition, MalformedFensNeverBreakTheEngine) {
    const Lines out = run_engine({"position fen 4k3/8/8/8/8/8/8/4K3 w K - 0 1", "perft 1",
                                  "position fen 4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1", "perft 1", "perft 3",
                                  "position fen ppppppppp/8/8/8/8/8/8/4K2k w - - 0 1", "perft 2",
                                  "position fen rnbqkbnr/ppppXppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "perft 2",
                                  "position fen QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/8/8/8/k1K5 w - - 0 1", "perft 2",
                                  "isready"});
    // After the castling right without a rook is dropped, the king has five moves; the refused en
    // passant square leaves d5d6 but no capture on e6, six moves.
    EXPECT_EQ((Lines{"e1d1: 1", "e1f1: 1", "e1d2: 1", "e1e2: 1", "e1f2: 1", "Total: 5",
                     "d5d6: 1", "e1d1: 1", "e1f1: 1", "e1d2: 1", "e1e2: 1", "e1f2: 1", "Total: 6"}),
              Lines(out.begin(), out.begin() + 13));
    ASSERT_FALSE(out.empty());
    // The later perfts are not checked line by line: the final "readyok" shows the engine still
    // answered after each malformed position.
    EXPECT_EQ("readyok", out.back());
}

// A game longer than the undo stack, sent in one line longer than any buffer.
TEST(UciPosition, TakesLongGamesWhole) {
    std::string line = "position startpos moves";
    // Each group of four knight moves returns to the start, so 250 of them are 1000 plies; the
    // diagram shows the start's hash with a 50-move counter of 1000.
    for (int i = 0; i < 250; ++i) line += " g1f3 g8f6 f3g1 f6g8";
    const Lines out = run_engine({line, "d", line + " e2e4", "perft 2"});
    EXPECT_EQ((Lines{"Side: white", "Castling: KQkq", "50-move: 1000, Hash: e2adaad23b96d882"}), diagram_tail(out));
    ASSERT_FALSE(out.empty());
    // With e2e4 added the depth-two count is 600, the same as after 1. e4 in a short game.
    EXPECT_EQ("Total: 600", out.back());
}

TEST(UciGo, AnswersWithABestMoveAndKeepsTheLoopGoing) {
    // An empty "position fen" leaves no legal move, so the search answers "bestmove 0000", and the
    // "readyok" after it shows the loop goes on.
    const Lines out = run_engine({"position fen", "go depth 3", "isready"});
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ("bestmove 0000", out[out.size() - 2]);
    EXPECT_EQ("readyok", out.back());
}

}  // namespace
