// Matches and tournaments between real engines (the built marovant in both
// styles and Debian's stockfish) at a fraction of a second a game; skipped
// when an engine does not answer.
#include <gtest/gtest.h>

#include <QFile>

#include "chesslib/pgn.h"
#include "controller_harness.h"
#include "fake_engine_dir.h"
#include "real_engine.h"

namespace {

using chess::Color;

// Every game of a match file reads back cleanly, with its result where the
// final position decides it.
void expect_readable_games(const QString& path, const QList<MatchResultRow>& rows, const QStringList& rounds) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::vector<chess::Game> games = chess::pgn::read_games(f.readAll().toStdString());
    ASSERT_EQ(games.size(), static_cast<size_t>(rows.size()));
    for (size_t k = 0; k < games.size(); ++k) {
        const chess::Game& g = games[k];
        const MatchResultRow& row = rows[static_cast<int>(k)];
        EXPECT_TRUE(g.errors.empty());
        EXPECT_EQ(g.mainline_moves().size(), static_cast<size_t>(row.plies));
        EXPECT_EQ(QString::fromStdString(g.headers.value("Round")), rounds[static_cast<int>(k)]);
        const QString result = row.result == "1/2" ? "1/2-1/2" : row.result;
        EXPECT_EQ(QString::fromStdString(g.headers.value("Result")), result);
        EXPECT_EQ(QString::fromStdString(g.headers.value("White")), row.white);
        chess::Board final_position = g.start_board();
        for (const chess::Move& m : g.mainline_moves()) final_position.push(m);
        if (final_position.is_checkmate()) {
            EXPECT_EQ(result, final_position.turn() == Color::White ? "0-1" : "1-0");
        }
    }
}

TEST(RealEngines, ThreeGameMatchBetweenTheTwoStyles) {
    const QString engine = answering_marovant();
    if (engine.isEmpty()) GTEST_SKIP() << "marovant does not answer yet";
    ControllerHarness h;
    GameController& c = *h.controller;
    c.start_engine_match(match_settings(engine, engine, 3, 600, 0, 0, "PeSTO", "Linear"));
    ASSERT_TRUE(wait_until([&] { return !c.match_active(); }, 30000));
    ASSERT_EQ(c.match_results().size(), 3);
    // One program in both styles: the styles are the labels, colours alternate.
    EXPECT_EQ(c.match_results()[0].white, "PeSTO");
    EXPECT_EQ(c.match_results()[1].white, "Linear");
    EXPECT_EQ(c.match_results()[2].white, "PeSTO");
    const auto [p1, p2] = c.match_scores();
    EXPECT_EQ(p1 + p2, 3.0);
    ASSERT_EQ(h.saved_pgns.size(), 1);
    expect_readable_games(h.saved_pgns[0], c.match_results(), {"1", "2", "3"});
}

TEST(RealEngines, TournamentOfBothStylesAndStockfish) {
    const QString engine = answering_marovant();
    const QString stockfish = answering_stockfish();
    if (engine.isEmpty() || stockfish.isEmpty()) GTEST_SKIP() << "marovant or stockfish does not answer";
    ControllerHarness h;
    GameController& c = *h.controller;
    c.start_tournament(TournamentSettings{{{engine, "PeSTO", "Marovant PeSTO"}, {engine, "Linear", "Marovant Linear"},
                                          {stockfish, "PeSTO", "Stockfish"}}, 1, 600});
    ASSERT_TRUE(wait_until([&] { return !c.tournament_active(); }, 40000));
    const Crosstable table = c.tournament_crosstable();
    EXPECT_EQ(table.totals[0] + table.totals[1] + table.totals[2], 3.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(table.scores[i][i], std::nullopt);
        for (int j = 0; j < 3; ++j)
            if (i != j) {
                EXPECT_EQ(*table.scores[i][j] + *table.scores[j][i], 1.0);
            }
    }
    // The results in play order, as the file holds them.
    QList<MatchResultRow> played;
    for (const auto& [pair, games] : c.tournament_results())
        for (const TournamentGame& g : games)
            played.append(MatchResultRow{1, g.result, table.participants[g.white].name, QString(), g.plies});
    ASSERT_EQ(h.saved_pgns.size(), 1);
    expect_readable_games(h.saved_pgns[0], played, {"1", "1", "1"});
}

}  // namespace
