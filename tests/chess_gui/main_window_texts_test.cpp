// The main window's texts for the game and the engines.
#include "chess_gui/main_window_texts.h"

#include <functional>
#include <gtest/gtest.h>

using namespace window_texts;

namespace {

// Starts from a default EngineInfo and lets the lambda set only the fields a case needs. Every
// field it leaves alone stays at its default, and the label functions treat a default field as
// absent. For example, EngineInfo{} gives an empty figure line.
EngineInfo info_with(std::function<void(EngineInfo&)> fill) {
    EngineInfo info;
    fill(info);
    return info;
}

// The board after these UCI moves from `fen`.
chess::Board after(const char* fen, const QStringList& moves) {
    // The FEN and each UCI move are expected to parse. Each move is pushed in order, so the board
    // keeps the move stack that move_label reads its last move from.
    chess::Board board = *chess::Board::from_fen(fen);
    for (const QString& m : moves) board.push(*board.parse_uci(m.toStdString()));
    return board;
}

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

}  // namespace

// The move shown is the one that led to the board, wherever the record ends, numbered as the
// position numbers it (a set-up position's own move number too).
TEST(WindowTexts, MoveLabelNamesTheMoveThatLedToTheBoard) {
    struct Case {
        chess::Board board;
        const char* label;
    };
    // Four moves are played and then two are popped, which leaves the board after 1.e4 e5. The
    // label follows the board's current last move, not the furthest move that was played, so it
    // gives "1...e5".
    chess::Board stepped_back = after(START, {"e2e4", "e7e5", "g1f3", "b8c6"});
    stepped_back.pop();
    stepped_back.pop();
    // The set-up FEN has Black to move at move 40. So Kd7 is numbered 40...Kd7, and White's reply
    // e4 becomes 41.e4.
    const Case cases[] = {
        {after(START, {}), "MOVE: --"},
        {after(START, {"e2e4"}), "MOVE: 1.e4"},
        {after(START, {"e2e4", "e7e5"}), "MOVE: 1...e5"},
        {after(START, {"e2e4", "e7e5", "g1f3"}), "MOVE: 2.Nf3"},
        {stepped_back, "MOVE: 1...e5"},
        {after("4k3/8/8/8/8/8/4P3/4K3 b - - 0 40", {"e8d7", "e2e4"}), "MOVE: 41.e4"},
        {after("4k3/8/8/8/8/8/4P3/4K3 b - - 0 40", {"e8d7"}), "MOVE: 40...Kd7"},
    };
    for (const Case& c : cases) EXPECT_EQ(move_label(c.board), c.label);
    // A board set up where a record goes on (play from here) names the record's last move.
    EXPECT_EQ(move_label(after("4k3/8/8/8/4P3/8/8/4K3 b - - 0 40", {}), "e4"), "MOVE: 40.e4");
    // The second argument is the record's last move in SAN. Here White is to move at 41, so that
    // move was Black's in move 40: "40...Kd8". In the case above, Black is to move at 40, so it
    // was White's "40.e4".
    EXPECT_EQ(move_label(after("3k4/8/8/8/4P3/8/8/4K3 w - - 0 41", {}), "Kd8"), "MOVE: 40...Kd8");
    // Once the board has a move of its own, that move is named instead of the record's: "41.Ke2".
    EXPECT_EQ(move_label(after("3k4/8/8/8/4P3/8/8/4K3 w - - 0 41", {"e1e2"}), "Kd8"), "MOVE: 41.Ke2");
}

TEST(WindowTexts, StatusLabelsOfAnEngineLine) {
    struct Case {
        EngineInfo info;
        // An empty optional means this info leaves that label as it was.
        std::optional<QString> eval, nodes, nps;
    };
    // Worked numbers: 35 cp gives +0.35, and the sign is shown for zero too. Mate -3 gives M-3.
    // Nodes 1000 is shown as is, but 1001 becomes 1k, truncated. NPS is always in truncated
    // thousands: 999 gives 0k and 980500 gives 980k. A multipv-2 line sets none of the three
    // labels, even with a score and counts.
    const Case cases[] = {
        {info_with([](EngineInfo& i) { i.score_cp = 35; }), "EVAL: +0.35", {}, {}},
        {info_with([](EngineInfo& i) { i.score_cp = -120; }), "EVAL: -1.20", {}, {}},
        {info_with([](EngineInfo& i) { i.score_cp = 0; }), "EVAL: +0.00", {}, {}},
        {info_with([](EngineInfo& i) { i.score_mate = -3; }), "EVAL: M-3", {}, {}},
        {info_with([](EngineInfo& i) { i.nodes = 1000; i.nps = 999; }), {}, "NODES: 1000", "NPS: 0k"},
        {info_with([](EngineInfo& i) { i.nodes = 1001; i.nps = 980500; }), {}, "NODES: 1k", "NPS: 980k"},
        {info_with([](EngineInfo& i) { i.multipv = 2; i.score_cp = 50; i.nodes = 5000; i.nps = 5000; }), {}, {}, {}},
    };
    // All three labels are checked for every case, so each case also proves which labels it must
    // leave empty.
    for (const Case& c : cases) {
        EXPECT_EQ(eval_label(c.info), c.eval);
        EXPECT_EQ(nodes_label(c.info), c.nodes);
        EXPECT_EQ(nps_label(c.info), c.nps);
    }
}

TEST(WindowTexts, PlayDisplayFigureLine) {
    const EngineInfo full = info_with([](EngineInfo& i) {
        i.depth = 12;
        i.seldepth = 18;
        i.score_cp = 35;
        i.nodes = 1520000;
        i.nps = 980000;
        i.time = 1600;
        i.pv = QStringList{"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1"};
    });
    // Depth 12 with seldepth 18 gives d12/18. 1520000 nodes gives 1520kn, 980000 nps gives
    // 980knps, and 1600 ms gives 1.6s. Two spaces follow, then the PV cut to its first eight
    // moves, so the ninth move, e1g1, is dropped.
    EXPECT_EQ(play_figure_line(full), "d12/18 +0.35 1520kn 980knps 1.6s  e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6");
    // With no seldepth, the depth is padded to two characters ("d 3"). Unset fields are left out
    // of the line.
    EXPECT_EQ(play_figure_line(info_with([](EngineInfo& i) { i.depth = 3; i.score_mate = 2; i.nodes = 1001; })),
              "d 3 M2 1kn");
    // A string line gets the ">> " prefix, and its markup is kept unescaped.
    EXPECT_EQ(play_string_line(info_with([](EngineInfo& i) { i.string = "<b>x</b>"; })), ">> <b>x</b>");
    EXPECT_EQ(play_figure_line(EngineInfo{}), "");
}

TEST(WindowTexts, PlayDisplayKeepsTheLastTwentyLinesAndRestartsAtDepthOne) {
    QStringList box;
    for (int n = 1; n <= 25; ++n) {
        // The depths run from 2 to 26, which makes 25 lines for a box that keeps twenty.
        const auto lines = play_display_lines(box, info_with([n](EngineInfo& i) { i.depth = n + 1; }));
        ASSERT_TRUE(lines);
        box = *lines;
    }
    ASSERT_EQ(box.size(), kPlayDisplayLines);
    // Keeping the last twenty of depths 2 to 26 leaves depths 7 to 26, so the oldest line kept is
    // "d 7".
    EXPECT_EQ(box.first(), "d 7");
    EXPECT_EQ(box.last(), "d26");
    EXPECT_FALSE(play_display_lines(box, EngineInfo{}));  // nothing to add: the box stays
    // Depth 1 marks a new search, so the box is cleared. The string line is placed before the
    // figure line.
    const auto restarted =
        play_display_lines(box, info_with([](EngineInfo& i) { i.depth = 1; i.string = "hello"; }));
    EXPECT_EQ(restarted, (QStringList{">> hello", "d 1"}));
}

TEST(WindowTexts, AnalysisRowsLinkTheirMovesInSan) {
    const auto black_to_move = chess::Board::from_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    ASSERT_TRUE(black_to_move);
    const EngineInfo line = info_with([](EngineInfo& i) {
        i.depth = 9;
        i.score_cp = -25;
        i.pv = QStringList{"e7e5", "g1f3", "zz99", "b8c6"};
    });
    // The row is spaced with non-breaking spaces so that its columns hold in rich text.
    const QString nbsp(QChar(0x00a0));
    const QString row = analysis_row(1, line, *black_to_move);
    // The score is right-aligned in six characters (" -0.25"), followed by the depth. The PV
    // starts with "1..." because Black is to move.
    EXPECT_TRUE(row.startsWith("[1]" + nbsp + nbsp + " -0.25" + nbsp + nbsp + "  d9" + nbsp + nbsp + nbsp + "1...<a "))
        << row.toStdString();
    // Each PV move becomes a link "ana:<line>:<ply index>", and its text is the move in SAN: e7e5
    // becomes e5.
    EXPECT_TRUE(row.contains("href=\"ana:1:0\" style=\"color:#1f4ea3; text-decoration:none;\">e5</a>"));
    EXPECT_TRUE(row.contains(nbsp + "2.<a href=\"ana:1:1\""));
    // At the first move that does not parse, the row stops. That move is shown raw, and every move
    // after it (b8c6) is dropped.
    EXPECT_TRUE(row.endsWith(nbsp + "zz99"));  // the unreadable move ends the line as raw text
    EXPECT_FALSE(row.contains("b8c6"));

    const auto mate_row = [&](qint64 n) {
        return analysis_row(2, info_with([n](EngineInfo& i) { i.score_mate = n; }), *black_to_move);
    };
    // Mate 3 is right-aligned as "    M3", and an unset depth shows as "d?".
    EXPECT_TRUE(mate_row(3).startsWith("[2]" + nbsp + nbsp + "    M3" + nbsp + nbsp + "  d?"));
    // The row puts the sign before the M (-M2), while eval_label puts it after (M-3).
    EXPECT_TRUE(mate_row(-2).contains("   -M2"));
    // A line with no score shows "?" in the six-character score column.
    EXPECT_TRUE(analysis_row(3, EngineInfo{}, *black_to_move).contains("     ?"));
}

TEST(WindowTexts, AnalysisBlockShowsStoredLinesUpToTheLineCountAndEscapedTexts) {
    const chess::Board start;
    std::map<int, EngineInfo> lines;
    for (int k : {1, 3})
        lines[k] = info_with([k](EngineInfo& i) {
            i.multipv = k;
            i.depth = 5;
            i.pv = QStringList{k == 1 ? "e2e4" : "d2d4"};
        });
    const QString html = analysis_html(lines, 2, {"a<b", "c&d"}, start, 11, "#00aa00");
    EXPECT_TRUE(html.startsWith("<pre style=\"font-family: Consolas, monospace; font-size: 11pt; margin: 0; color: #00aa00;\">"));
    EXPECT_TRUE(html.contains("[1]"));
    EXPECT_FALSE(html.contains("[3]"));
    EXPECT_TRUE(html.contains("&gt;&gt; a&lt;b<br>&gt;&gt; c&amp;d</pre>"));

    // A line fits when its first PV move is legal on the board. e7e5 is not a legal first move
    // here, "junk" does not parse, and an empty PV has no move, so all three fail.
    EXPECT_TRUE(analysis_line_fits(lines[1], start));
    EXPECT_FALSE(analysis_line_fits(info_with([](EngineInfo& i) { i.pv = QStringList{"e7e5"}; }), start));
    EXPECT_FALSE(analysis_line_fits(info_with([](EngineInfo& i) { i.pv = QStringList{"junk"}; }), start));
    EXPECT_FALSE(analysis_line_fits(EngineInfo{}, start));
}

TEST(WindowTexts, AnalysisAnchors) {
    EXPECT_EQ(parse_analysis_anchor("ana:2:5"), std::make_pair(2, 5));
    // Rejected: a missing field, a non-number, another scheme, an extra field, an empty string,
    // and an upper-case scheme.
    for (const char* bad : {"ana:2", "ana:x:1", "ply:3", "ana:1:2:3", "", "ANA:1:1"})
        EXPECT_FALSE(parse_analysis_anchor(bad)) << bad;
}

TEST(WindowTexts, GameNavigationOfAnOpenFile) {
    struct Case {
        int count, index;
        bool previous, next, several;
        const char* counter;
    };
    // The index counts from 0 and the counter from 1. Previous is off only at the first game and
    // next only at the last. Pick and the toolbar need more than one game.
    const Case cases[] = {
        {1, 0, false, false, false, "Game 1 / 1"},
        {3, 0, false, true, true, "Game 1 / 3"},
        {3, 1, true, true, true, "Game 2 / 3"},
        {3, 2, true, false, true, "Game 3 / 3"},
    };
    for (const Case& c : cases) {
        const GameNavigation nav = game_navigation(c.count, c.index);
        EXPECT_EQ(nav.previous_enabled, c.previous);
        EXPECT_EQ(nav.next_enabled, c.next);
        EXPECT_EQ(nav.pick_enabled, c.several);
        EXPECT_EQ(nav.toolbar_visible, c.several);
        EXPECT_EQ(nav.counter, c.counter);
    }
}
