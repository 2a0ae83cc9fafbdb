// What the program keeps about files between starts: the recent PGN files and
// each kind of file's last folder; and the name Save PGN proposes for a game.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "chess_gui/dialog_folders.h"
#include "chess_gui/paths.h"
#include "chess_gui/pgn_file_name.h"
#include "chess_gui/recent_files.h"
#include "isolated_dirs.h"

namespace {

// Makes a folder under the isolated root and creates it on disk, so dialog_folders treats it as
// existing.
QString made_folder(const IsolatedDirs& dirs, const QString& name) {
    const QString path = QDir(dirs.root()).filePath(name);
    QDir().mkpath(path);
    return path;
}

TEST(RecentFiles, TheLastTenMostRecentFirstEachOnce) {
    IsolatedDirs dirs;
    EXPECT_TRUE(recent_files::list().isEmpty());
    const QString folder = made_folder(dirs, "games");
    // Twelve files are added and the list holds the newest first. g12 leads and g3 ends the list,
    // since g1 and g2 have dropped off.
    for (int i = 1; i <= 12; ++i) recent_files::add(QDir(folder).filePath(QStringLiteral("g%1.pgn").arg(i)));
    QStringList files = recent_files::list();
    ASSERT_EQ(files.size(), recent_files::kKept);
    EXPECT_EQ(QFileInfo(files.front()).fileName(), "g12.pgn");
    EXPECT_EQ(QFileInfo(files.back()).fileName(), "g3.pgn");
    // Another spelling of a listed file moves it to the front, still once.
    recent_files::add(folder + "/../games/g5.pgn");
    files = recent_files::list();
    EXPECT_EQ(files.size(), recent_files::kKept);
    EXPECT_EQ(files.front(), QDir(folder).filePath("g5.pgn"));
    EXPECT_EQ(files.count(QDir(folder).filePath("g5.pgn")), 1);
    recent_files::remove(QDir(folder).filePath("g12.pgn"));
    EXPECT_FALSE(recent_files::list().contains(QDir(folder).filePath("g12.pgn")));
    EXPECT_EQ(recent_files::list().size(), recent_files::kKept - 1);
    recent_files::clear();
    EXPECT_TRUE(recent_files::list().isEmpty());
}

TEST(DialogFolders, EachKindStartsWhereItWasLastAnswered) {
    IsolatedDirs dirs;
    const QString games = made_folder(dirs, "games"), engines = made_folder(dirs, "engines");
    // A kind that has never been answered starts in the current directory.
    EXPECT_EQ(dialog_folders::start(dialog_folders::kPgn), QDir::currentPath());
    // A file that does not exist yet still sets its folder as the start.
    dialog_folders::remember(dialog_folders::kPgn, QDir(games).filePath("not yet written.pgn"));
    dialog_folders::remember(dialog_folders::kTablebases, engines);  // a folder chooser's answer
    dialog_folders::remember(dialog_folders::kEngine, QString());    // a cancelled one changes nothing
    EXPECT_EQ(dialog_folders::start(dialog_folders::kPgn), games);
    EXPECT_EQ(dialog_folders::start(dialog_folders::kTablebases), engines);
    EXPECT_EQ(dialog_folders::start(dialog_folders::kEngine), QDir::currentPath());
    // A bare name is placed in the kind's start folder, while an absolute path is left as it is.
    EXPECT_EQ(dialog_folders::in_start(dialog_folders::kPgn, "a.pgn"), QDir(games).filePath("a.pgn"));
    EXPECT_EQ(dialog_folders::in_start(dialog_folders::kPgn, "/elsewhere/b.pgn"), "/elsewhere/b.pgn");
    // A folder that has gone sends the dialog back to the current folder.
    ASSERT_TRUE(QDir(games).removeRecursively());
    EXPECT_EQ(dialog_folders::start(dialog_folders::kPgn), QDir::currentPath());
}

chess::Headers headers(std::initializer_list<std::pair<const char*, const char*>> tags) {
    chess::Headers h;
    for (const auto& [name, value] : tags) h.set(name, value);
    return h;
}

TEST(PgnFileName, WhiteBlackYearMadeSafe) {
    const struct {
        chess::Headers tags;
        const char* name;
    } cases[] = {
        {headers({{"White", "Carlsen, Magnus"}, {"Black", "Nepomniachtchi, Ian"}, {"Date", "2021.12.03"}}),
         "Carlsen-Nepomniachtchi-2021.pgn"},
        {headers({{"White", "AC/DC: \"live\"?"}, {"Black", "a<b>|c*\\d"}, {"Date", "1999.??.??"}}),
         "AC_DC_ _live__-a_b__c__d-1999.pgn"},
        {headers({{"White", "?"}, {"Black", "Tal"}, {"Date", "????.??.??"}}), "Tal.pgn"},
        {headers({{"White", ".hidden "}, {"Black", "?"}}), "hidden.pgn"},
        {headers({{"White", "con"}}), "con_.pgn"},
        {headers({{"White", "?"}, {"Black", "?"}, {"Date", "????.??.??"}}), "game.pgn"},
        {headers({{"White", "Line\nbreak\tand\x01" "control"}, {"Black", "B"}}), "Line_break_and_control-B.pgn"},
    };
    for (const auto& c : cases) EXPECT_EQ(pgn_file_name::for_game(c.tags), QString::fromUtf8(c.name));

    // A long name keeps within what file systems allow, a character of two UTF-16 units whole.
    const QString long_name = QString(79, QLatin1Char('x')) + QString::fromUtf8("\U0001F600");
    const QString name = pgn_file_name::for_game(headers({{"White", long_name.toUtf8().constData()}}));
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_FALSE(name.contains(QChar(0xFFFD)));
    EXPECT_EQ(name, QString(79, QLatin1Char('x')) + ".pgn");

    // A game that already has a file keeps that path. Without one, the proposal is the name built
    // from its tags.
    EXPECT_EQ(pgn_file_name::proposal("/games/club.pgn", cases[0].tags), "/games/club.pgn");
    EXPECT_EQ(pgn_file_name::proposal(QString(), cases[0].tags), "Carlsen-Nepomniachtchi-2021.pgn");
}

}  // namespace
