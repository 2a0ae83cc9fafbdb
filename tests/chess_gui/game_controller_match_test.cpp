// Engine matches and round-robin tournaments between scripted fake engines
// that all play the shortest mate, so every game ends 0-1 after four plies.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "chess_gui/paths.h"
#include "chess_gui/uci_engine.h"
#include "chesslib/pgn.h"
#include "controller_harness.h"
#include "fake_engine_dir.h"

namespace {

// Every engine made from this script plays the four plies f2f3 e7e5 g2g4 d8h4 and reports depth 5
// with 35 centipawns. The extra text adds further script lines.
QString fools_mate(const QString& name, const QString& extra = QString()) {
    return "name " + name + "\nline f2f3 e7e5 g2g4 d8h4\ninfo depth 5 score cp 35\n" + extra;
}

// An unreadable file gives no games.
std::vector<chess::Game> games_in(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return chess::pgn::read_games(file.readAll().toStdString());
}

TEST(EngineMatch, TwoGamesSwapColoursAndAreWrittenToTheMatchFile) {
    FakeEngineDir alpha(fools_mate("Alpha"));
    FakeEngineDir beta(fools_mate("Beta"));
    if (!alpha.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    LogCapture log;
    GameController& c = *h.controller;
    QStringList names;
    // Records one White/Black pair per game, so the colour swap between games can be checked.
    QObject::connect(&c, &GameController::engine_names_updated,
                     [&](const QString& w, const QString& b) { names << w + "/" + b; });
    c.start_engine_match(match_settings(alpha.path(), beta.path(), 2, 0, 0, 0, "PeSTO", "Linear"));
    ASSERT_TRUE(wait_until([&] { return !c.match_active(); }));
    EXPECT_EQ(names, (QStringList{"Alpha (PeSTO)/Beta (Linear)", "Beta (Linear)/Alpha (PeSTO)"}));
    EXPECT_TRUE(h.said(QString::fromUtf8("Game 1/2 \u2014 W: Alpha (PeSTO)  B: Beta (Linear)")));
    ASSERT_EQ(c.match_results().size(), 2);
    EXPECT_EQ(c.match_results()[1].game, 2);
    EXPECT_EQ(c.match_results()[1].result, "0-1");
    EXPECT_EQ(c.match_results()[1].white, "Beta (Linear)");
    EXPECT_EQ(c.match_results()[1].plies, 4);
    // White lost both games, so each engine scored the game it played as Black: 1.0 each.
    EXPECT_EQ(c.match_scores(), (std::pair<double, double>{1.0, 1.0}));
    EXPECT_TRUE(h.said("Match complete! Alpha (PeSTO): 1.0 - Beta (Linear): 1.0"));
    // Base 0 and no move time: zero clocks with every request, never a depth.
    EXPECT_TRUE(alpha.received().contains("go wtime 0 btime 0 winc 0 binc 0"));
    EXPECT_EQ(log.matching("[GO] Alpha: position startpos | go wtime 0 btime 0 winc 0 binc 0").size(), 1);

    ASSERT_EQ(h.saved_pgns.size(), 1);
    const QString file = h.saved_pgns[0];
    // The match file goes to the data folder's matches subfolder, named match_ followed by eight
    // digits, an underscore, six digits and .pgn.
    EXPECT_EQ(QFileInfo(file).dir().path(), QDir(paths::data_dir()).filePath("matches"));
    EXPECT_TRUE(QRegularExpression("^match_\\d{8}_\\d{6}\\.pgn$").match(QFileInfo(file).fileName()).hasMatch());
    const auto games = games_in(file);
    ASSERT_EQ(games.size(), 2u);
    for (size_t k = 0; k < games.size(); ++k) {
        const chess::Headers& tags = games[k].headers;
        EXPECT_EQ(tags.value("Event"), "Engine Match");
        EXPECT_EQ(tags.value("Site"), "?");
        // PGN's own date form, as for every game the program saves.
        EXPECT_TRUE(QRegularExpression("^\\d{4}\\.\\d{2}\\.\\d{2}$").match(QString::fromStdString(tags.value("Date"))).hasMatch());
        // Round counts the games of the match from 1.
        EXPECT_EQ(tags.value("Round"), std::to_string(k + 1));
        EXPECT_EQ(tags.value("Result"), "0-1");
        EXPECT_TRUE(games[k].errors.empty());
        EXPECT_EQ(games[k].mainline_moves().size(), 4u);
    }
    EXPECT_EQ(games[0].headers.value("White"), "Alpha (PeSTO)");
    EXPECT_EQ(games[1].headers.value("White"), "Beta (Linear)");
    // Black's engine's score of the position after each White move rides on that move.
    EXPECT_EQ(games[0].next()->comment, "(+0.35/5)");
}

TEST(EngineMatch, OneProgramAgainstItselfIsLabelledByStyle) {
    FakeEngineDir self(fools_mate("Same"));
    if (!self.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    GameController& c = *h.controller;
    // Both sides run the same program, so each side is labelled by its style alone.
    c.start_engine_match(match_settings(self.path(), self.path(), 1, 0, 0, 20));
    ASSERT_TRUE(wait_until([&] { return !c.match_active(); }));
    EXPECT_EQ(c.match_engine1_name(), "PeSTO");
    EXPECT_EQ(c.match_engine2_name(), "PeSTO");
    // The first engine had White in the single game and lost it, 0.0 to 1.0.
    EXPECT_TRUE(h.said("Match complete! PeSTO: 0.0 - PeSTO: 1.0"));
    EXPECT_FALSE(c.test_match_pause_pending());  // a one-game match ends without the pause
}

TEST(EngineMatch, EachEngineGetsItsChosenBookOrKeepsItsOwn) {
    const QString book_options = "option name OwnBook type check default false\n"
                                 "option name BookFile type string default champions.bin\n";
    FakeEngineDir chosen(fools_mate("Chosen", book_options));
    FakeEngineDir own(fools_mate("Own", book_options));
    if (!chosen.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    GameController& c = *h.controller;
    MatchSettings s = match_settings(chosen.path(), own.path(), 1, 0, 0, 20);
    // Only the first engine is given a chosen book.
    s.engine1_book = "/books/wide.bin";
    c.start_engine_match(s);
    ASSERT_TRUE(wait_until([&] { return !c.match_active(); }));
    // The chosen book file is set and OwnBook is switched on, never off.
    EXPECT_TRUE(chosen.received().contains("setoption name BookFile value /books/wide.bin"));
    EXPECT_TRUE(chosen.received().contains("setoption name OwnBook value true"));
    EXPECT_FALSE(chosen.received().contains("setoption name OwnBook value false"));
    // No book chosen: the engine plays from its own default book.
    EXPECT_TRUE(own.received().contains("setoption name OwnBook value true"));
    EXPECT_FALSE(own.received().contains("setoption name BookFile value /books/wide.bin"));
}

TEST(EngineMatch, PauseHoldsTheMoveLoopAndResumeGoesOn) {
    // Both scripts carry a delay_at line. The test relies on Black's engine still thinking after
    // the first ply, so that the pause interrupts a search.
    FakeEngineDir a(fools_mate("A", "delay_at 1 5000\n"));
    FakeEngineDir b(fools_mate("B", "delay_at 1 5000\n"));
    if (!a.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    GameController& c = *h.controller;
    c.start_engine_match(match_settings(a.path(), b.path(), 1, 0, 0, 20));
    ASSERT_TRUE(wait_until([&] { return c.move_history().size() == 1 && c.engine_thinking(); }));
    c.toggle_pause();
    // Black's engine was thinking: it is told to stop, and its answer is played.
    ASSERT_TRUE(wait_until([&] { return c.move_history().size() == 2; }));
    EXPECT_TRUE(b.received().contains("stop"));
    // A tenth of a second with no new move shows that nothing was requested while paused.
    QTest::qWait(100);
    EXPECT_EQ(c.move_history().size(), 2);  // no request while paused
    // Resuming plays the game out to its end.
    c.toggle_pause();
    ASSERT_TRUE(wait_until([&] { return !c.match_active(); }));
    EXPECT_EQ(c.match_results().size(), 1);
}

TEST(Tournament, ThreeEnginesPlayEveryPairingInOrder) {
    FakeEngineDir a(fools_mate("A")), b(fools_mate("B")), d(fools_mate("C"));
    if (!a.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    GameController& c = *h.controller;
    TournamentParticipant pa{a.path(), "PeSTO", "A"}, pb{b.path(), "Linear", "B"}, pc{d.path(), "PeSTO", "C"};
    c.start_tournament(TournamentSettings{{pa, pb, pc}, 1, 0, 0, 20});
    EXPECT_TRUE(h.said("Tournament: 3 participants, 3 pairings, 3 total games"));
    // Pairings follow the participant list, pairing each index with every later one.
    EXPECT_EQ(c.tournament_pairings(), (QList<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 2}}));
    ASSERT_TRUE(wait_until([&] { return !c.tournament_active(); }, 12000));
    QStringList pairings;
    for (const QString& s : h.statuses)
        if (s.startsWith("Pairing ")) pairings << s;
    EXPECT_EQ(pairings, (QStringList{"Pairing 1/3: A vs B", "Pairing 2/3: A vs C", "Pairing 3/3: B vs C"}));
    // White loses every game: B beat A, C beat A and B.
    EXPECT_TRUE(h.said("Tournament complete! C: 2 | B: 1 | A: 0"));
    // White lost every game, so each pairing went to the later-listed engine: C 2, B 1, A 0.
    // scores[row][column] holds the row's score against the column, and the diagonal is empty.
    const Crosstable table = c.tournament_crosstable();
    EXPECT_EQ(table.totals, (QList<double>{0, 1, 2}));
    EXPECT_EQ(table.scores[1][0], 1.0);
    EXPECT_EQ(table.scores[0][1], 0.0);
    EXPECT_EQ(table.scores[2][1], 1.0);
    EXPECT_EQ(table.scores[0][0], std::nullopt);
    // In the B–C pairing, the first game had B (index 1) as White.
    EXPECT_EQ(c.tournament_results().at({1, 2}).front().white, 1);
    ASSERT_EQ(h.saved_pgns.size(), 1);
    EXPECT_TRUE(QFileInfo(h.saved_pgns[0]).fileName().startsWith("tournament_"));
    const auto games = games_in(h.saved_pgns[0]);
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[2].headers.value("White"), "B");
    EXPECT_EQ(games[2].headers.value("Black"), "C");
    // Round restarts at 1 in each pairing, so the third game, the first of B–C, is round 1.
    EXPECT_EQ(games[2].headers.value("Round"), "1");
}

TEST(Tournament, AStoppedTournamentStartsNoPendingPairing) {
    FakeEngineDir a(fools_mate("A")), b(fools_mate("B"));
    if (!a.available()) GTEST_SKIP() << "fake engine not built";
    // Two ways to end a tournament are tried: stopping the match, or starting a new game.
    const std::function<void(GameController&)> interruptions[] = {
        [](GameController& c) { c.stop_match(); },
        [&](GameController& c) {
            c.set_engine_path(a.path());
            c.new_game();
        },
    };
    for (const auto& interrupt : interruptions) {
        ControllerHarness h;
        GameController& c = *h.controller;
        // A2 runs A's program in another style, and three participants make three pairings.
        c.start_tournament(TournamentSettings{{{a.path(), "PeSTO", "A"}, {b.path(), "PeSTO", "B"}, {a.path(), "Linear", "A2"}}, 1, 0, 0, 20});
        // At pairing index 1 the first pairing is over and the pause before the next one is
        // pending.
        ASSERT_TRUE(wait_until([&] { return c.tournament_pairing_idx() == 1; }));
        EXPECT_TRUE(c.test_match_pause_pending());
        interrupt(c);
        EXPECT_FALSE(c.test_match_pause_pending());
        EXPECT_FALSE(c.tournament_active());
        // The second pairing is never announced.
        EXPECT_FALSE(h.said("Pairing 2/3: A vs A2"));
    }
}

}  // namespace
