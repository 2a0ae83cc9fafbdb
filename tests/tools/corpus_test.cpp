// The project's corpus of historical games, from which the shipped opening
// statistics are built: every game reads cleanly and replays legally.
#include "chesslib/pgn.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(Corpus, EveryGameIsLegalAndFinished) {
    const QDir dir(QStringLiteral(MAROVANT_SOURCE_DIR "/chess_gui/data/corpus"));
    const QStringList files = dir.entryList({"*.pgn"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    int games = 0;
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        chess::pgn::Reader reader(file.readAll().toStdString());
        while (auto game = reader.read_game()) {
            ++games;
            const std::string who = game->headers.value("White") + " - " + game->headers.value("Black");
            EXPECT_TRUE(game->errors.empty()) << who << ": " << (game->errors.empty() ? "" : game->errors.front());
            EXPECT_TRUE(game->start_board().root_is_standard()) << who;
            const std::string result = game->headers.value("Result");
            EXPECT_TRUE(result == "1-0" || result == "0-1" || result == "1/2-1/2") << who;
            EXPECT_GE(game->mainline_moves().size(), 10u) << who;
        }
    }
    EXPECT_EQ(games, 30052);  // as the corpus README counts them
}
