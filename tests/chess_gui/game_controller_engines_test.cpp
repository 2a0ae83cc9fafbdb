// The controller with real engines: the built marovant and Debian's stockfish,
// at tiny limits. Skipped when an engine does not answer.
#include <gtest/gtest.h>

#include <QFile>
#include <set>

#include "chess_gui/uci_engine.h"
#include "chesslib/pgn.h"
#include "controller_harness.h"
#include "fake_engine_dir.h"
#include "real_engine.h"

namespace {

using chess::Color;

TEST(RealEngines, StockfishGetsOnlyTheOptionsItAdvertises) {
    const QString stockfish = answering_stockfish();
    if (stockfish.isEmpty()) GTEST_SKIP() << "stockfish is not installed";
    ControllerHarness h;
    GameController& c = *h.controller;
    c.set_engine_path(stockfish);
    c.new_game(NewGameSettings{Color::White, DEFAULT_ELO_LEVEL, 0, 0, 50, "Linear", 64, 1, "", ""});
    ASSERT_TRUE(h.wait_for_status("Game started!"));
    const QStringList lines = rules::option_handshake(c.engine()->supported_options, c.engine()->option_defaults,
                                                      rules::EngineOptionSettings{"Linear", 64, 1, "", ""},
                                                      find_champions_book());
    // Its Hash default (16) differs from 64, its Threads default is 1; no Style, no books.
    EXPECT_EQ(lines, (QStringList{"setoption name Hash value 64", "ucinewgame", "isready"}));
    h.user_move("e2e4");
    ASSERT_TRUE(wait_until([&] { return c.move_history().size() == 2; }));
}

TEST(RealEngines, MarovantMatesInEitherColour) {
    const QString engine = answering_marovant();
    if (engine.isEmpty()) GTEST_SKIP() << "marovant does not answer yet";
    struct Case {
        Color user;
        const char* fen;
        const char* over;
    };
    const Case cases[] = {
        {Color::Black, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "Checkmate! White wins!"},
        {Color::White, "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "Checkmate! Black wins!"},
    };
    for (const auto& k : cases) {
        ControllerHarness h;
        GameController& c = *h.controller;
        c.set_engine_path(engine);
        // A minute on the clock: the engine gives the move about two seconds, far
        // beyond the few milliseconds the mate takes, so a loaded machine cannot
        // cut the search short of it (a movetime of 100 ms could: the search
        // stops after its first iteration, which cannot see a mate, once that
        // iteration has used the 90 ms).
        c.new_game(game_settings(k.user, DEFAULT_ELO_LEVEL, 60000), QString(k.fen));
        // Start-up has the controller's own ten seconds; the move comes after it.
        ASSERT_TRUE(h.wait_for_status("Game started!", 10000)) << k.fen;
        ASSERT_TRUE(wait_until([&] { return !h.game_overs.isEmpty(); })) << k.fen;
        EXPECT_EQ(h.game_overs, QStringList{k.over});
        EXPECT_EQ(c.move_history().size(), 1);
    }
}

TEST(RealEngines, MarovantGamePlaysLegallyUntilTheUsersFlagFalls) {
    const QString engine = answering_marovant();
    if (engine.isEmpty()) GTEST_SKIP() << "marovant does not answer yet";
    ControllerHarness h;
    GameController& c = *h.controller;
    c.set_engine_path(engine);
    c.new_game(game_settings(Color::White, 0, 1500));  // "Beginner", a second and a half a side
    ASSERT_TRUE(h.wait_for_status("Game started!"));
    for (int move = 0; move < 3 && c.game_active(); ++move) {
        ASSERT_TRUE(wait_until([&] { return c.board().turn() == Color::White || !c.game_active(); }));
        if (!c.game_active()) break;
        c.human_move(c.board().legal_moves().front());
    }
    ASSERT_TRUE(wait_until([&] { return !h.game_overs.isEmpty(); }));
    EXPECT_EQ(h.game_overs, QStringList{"Black wins on time!"});
    EXPECT_EQ(c.white_time_ms(), 0);
    const QString out = h.root.filePath("game.pgn");
    ASSERT_TRUE(c.save_pgn(out));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto game = chess::pgn::read_game(f.readAll().toStdString());
    ASSERT_TRUE(game);
    EXPECT_TRUE(game->errors.empty());
    EXPECT_EQ(game->mainline_moves().size(), static_cast<size_t>(c.move_history().size()));
    EXPECT_EQ(game->headers.value("Result"), "0-1");  // lost on time
    EXPECT_EQ(game->headers.value("Black"), c.engine()->name.toStdString());
}

TEST(RealEngines, MarovantAnalysesSeveralLinesAndFollowsMoves) {
    const QString engine = answering_marovant();
    if (engine.isEmpty()) GTEST_SKIP() << "marovant does not answer yet";
    ControllerHarness h;
    GameController& c = *h.controller;
    std::set<qint64> lines;
    QList<EngineInfo> infos;
    QObject::connect(&c, &GameController::engine_info, [&](const EngineInfo& i) {
        infos << i;
        if (i.pv) lines.insert(i.multipv);
    });
    c.set_engine_path(engine);
    c.test_set_analysis_startup_poll_limit(kRealEngineAnalysisPolls);
    c.start_analysis();
    ASSERT_TRUE(h.wait_for_status("Analysing..."));
    ASSERT_TRUE(wait_until([&] { return lines.size() == 3; }));
    h.user_move("e2e4");
    ASSERT_TRUE(c.analysis_board());
    EXPECT_EQ(c.analysis_board()->move_stack().size(), 1u);
    infos.clear();
    // Lines for the new position arrive: their first move is legal there.
    ASSERT_TRUE(wait_until([&] {
        for (const EngineInfo& i : infos)
            if (i.pv && !i.pv->isEmpty() && c.analysis_board()->parse_uci(i.pv->first().toStdString()))
                return true;
        return false;
    }));
    // A new game ends analysis mode.
    c.new_game(game_settings(Color::White, 0, 0, 0, 50));
    EXPECT_FALSE(c.analysing());
    EXPECT_EQ(c._analysis_engine(), nullptr);
}

}  // namespace
