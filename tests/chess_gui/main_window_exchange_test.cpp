// Games from outside the main window and back out: paste, copy game and copy
// position (by menu and by key), the board's menu, drops, the recent files and
// where the file dialogs start, each across a restart where it is kept.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "chess_gui/analysis/dialogs/analyze_dialog.h"
#include "chess_gui/board_widget.h"
#include "chess_gui/dialog_folders.h"
#include "chess_gui/dialogs/pgn_game_picker.h"
#include "chess_gui/game_controller.h"
#include "chess_gui/main_window.h"
#include "chess_gui/recent_files.h"
#include "fake_engine_dir.h"
#include "isolated_dirs.h"
#include "scripted_prompts.h"

namespace {

// A three-game PGN fixture with comments, variations and symbols. Game 2's header reads "Carl vs ?
// | Club Night".
const char* const kFixture = MAROVANT_FIXTURES "/three_games.pgn";

// One tagged game with four plies. Its White and Black surnames and its Date year make up the name
// Save proposes.
const char* const kTaggedGame =
    "[Event \"Hoogovens\"]\n[Date \"1999.01.20\"]\n[White \"Kasparov, Garry\"]\n[Black \"Topalov, Veselin\"]\n"
    "[Result \"1-0\"]\n\n1. e4 d6 2. d4 Nf6 3. Nc3 g6 1-0\n";

// One game wrapped in prose, as in a forum post. A paste must find its ten plies and its 1/2-1/2
// result.
const char* const kForumPost =
    "Re: club championship, round 3\n\n"
    "Here is my game from last night, I had White. Comments welcome!\n\n"
    "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 1/2-1/2\n\n"
    "-- Sam (rated 1650, trying to get better)\n";

// The window is held in a unique_ptr so open_window can destroy it and build a new one, which
// stands for a restart. Settings kept in the redirected directories carry over.
class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override { open_window(); }

    void open_window() {
        // The old window is destroyed before the new one is built.
        window.reset();
        window = std::make_unique<MainWindow>();
        window->set_prompts(&prompts);
        // The picker's heading is recorded. A negative `picked` rejects the picker, and otherwise
        // the picker's selected_index is set to `picked`. Every dialog that is not rejected is
        // accepted.
        window->run_dialog = [this](QDialog& dialog) {
            if (auto* picker = qobject_cast<PgnGamePicker*>(&dialog)) {
                picker_heading = picker->heading->text();
                if (picked < 0) return int(QDialog::Rejected);
                picker->selected_index = picked;
            }
            return int(QDialog::Accepted);
        };
    }

    GameController& controller() { return *window->controller; }
    QString scratch(const QString& name) const { return QDir(dirs.root()).filePath(name); }
    // Makes parent folders first, so names such as "sub/b.pgn" and "games/club.pgn" can be
    // written.
    QString write(const QString& name, const QByteArray& bytes) const {
        const QString path = scratch(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Returns an empty array when the file cannot be opened.
    static QByteArray read_all(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Puts the text on the clipboard and triggers the same paste action the menu holds.
    void paste(const QString& text) {
        QApplication::clipboard()->setText(text);
        window->paste_action->trigger();
    }
    std::string fen() { return controller().board().fen(); }

    IsolatedDirs dirs;
    ScriptedPrompts prompts;
    int picked = 0;  // the picker's answer; negative: cancelled
    QString picker_heading;
    std::unique_ptr<MainWindow> window;
};

// Shows the window and makes it active, so key sequences reach its shortcuts. The test fails if
// activation does not happen.
void show_active(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

}  // namespace

TEST_F(ExchangeTest, APastedGameLoadsAndItsSaveAsksForAFileAsANewGames) {
    paste(kForumPost);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.last_box().toStdString();
    ASSERT_TRUE(controller().has_game_tree());
    // Ten plies, that is five moves by each side, are read out of the surrounding prose.
    EXPECT_EQ(controller().move_history().size(), 10);
    EXPECT_EQ(controller().pgn_game()->headers.value("Result", ""), "1/2-1/2");
    // A pasted game has no file of its own.
    EXPECT_TRUE(controller()._pgn_path().isEmpty());

    // The game has no file of its own: Save proposes a name from its tags in the PGN folder,
    // and only a file it was saved into is then its own.
    const QString folder = scratch("club");
    QDir().mkpath(folder);
    // Remembers the PGN folder, which is where Save proposes the new file.
    dialog_folders::remember(dialog_folders::kPgn, folder);
    paste(kTaggedGame);
    const QString saved = QDir(folder).filePath("kasparov.pgn");
    prompts.file_answers = QStringList{saved};
    window->on_save_pgn();
    ASSERT_EQ(prompts.shown.size(), 1);
    // The proposed name is built from the tags: White surname, Black surname and year, inside the
    // remembered folder. The scripted answer picks a different name.
    EXPECT_EQ(prompts.shown[0].kind, "save unconfirmed");
    EXPECT_EQ(prompts.shown[0].text, QDir(folder).filePath("Kasparov-Topalov-1999.pgn"));
    EXPECT_EQ(read_all(saved), QByteArray::fromStdString(controller().pgn_text()));
    prompts.shown.clear();
    window->on_save_pgn();
    // After one save, the game's own file is the proposal.
    EXPECT_EQ(prompts.shown[0].text, saved);
}

TEST_F(ExchangeTest, PastedGamesOpenThePickerAndWalkAsAFilesDo) {
    QFile file(kFixture);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString games = QString::fromUtf8(file.readAll());
    // Zero-based: index 1 picks the second game, shown as "Game 2 of 3".
    picked = 1;
    paste(games);
    EXPECT_TRUE(picker_heading.contains("in the pasted text")) << picker_heading.toStdString();
    EXPECT_EQ(controller().pgn_game_count(), 3);
    EXPECT_EQ(controller().pgn_game_index(), 1);
    EXPECT_EQ(controller()._pgn_game_header(), "Carl vs ? | Club Night | Game 2 of 3");
    EXPECT_TRUE(window->next_game_action->isEnabled());
    window->next_game_action->trigger();
    EXPECT_EQ(controller().pgn_game_index(), 2);
    // After Next, the board stands at the start position of the third game.
    EXPECT_EQ(fen(), "8/3k4/8/8/4P3/8/3K4/8 b - - 2 2");

    // A cancelled picker changes nothing.
    picked = -1;
    // Two games make the picker open, and the picker is cancelled.
    paste(kTaggedGame + QString("\n") + kTaggedGame);
    EXPECT_EQ(controller().pgn_game_index(), 2);
    EXPECT_EQ(controller().pgn_game_count(), 3);
}

TEST_F(ExchangeTest, APastedFenIsSetUpAsTheSetUpDialogSetsIt) {
    controller().load_opening_line({"e2e4", "e7e5"});
    const std::string before = fen();
    const struct {
        const char* what;
        const char* text;
        bool yes;           // the answer to a question
        const char* box;    // "title|text" of the box shown; empty: none
        const char* board;  // the board's FEN afterwards; null: unchanged
    } cases[] = {
        {"a FEN", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\n", true, "", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"},
        {"one that does not read", "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true,
         "Invalid FEN|Could not parse that FEN (rank 7 has more than 8 squares):\n"
         "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         nullptr},
        {"one against the rules, refused", "8/8/8/8/8/8/8/8 w - - 0 1", false,
         "Invalid Position|This position is not legal (no white king, no black king).\nUse it anyway?", nullptr},
        {"one against the rules, taken", "8/8/8/8/8/8/8/8 w - - 0 1", true,
         "Invalid Position|This position is not legal (no white king, no black king).\nUse it anyway?",
         "8/8/8/8/8/8/8/8 w - - 0 1"},
        {"text without a game", "See you all on Thursday at the club!", true,
         "Paste|The clipboard holds no game and no FEN position; nothing was changed.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same two-ply line, so an unchanged board keeps 2 moves, while
        // a new position clears the history to 0.
        controller().load_opening_line({"e2e4", "e7e5"});
        prompts.shown.clear();
        // The question case with yes = false is the refusal; the other cases use yes = true.
        prompts.yes = c.yes;
        paste(c.text);
        EXPECT_EQ(prompts.last_box().toStdString(), c.box);
        EXPECT_EQ(fen(), c.board ? c.board : before);
        // A position that is set up has no move history.
        EXPECT_EQ(controller().move_history().size(), c.board ? 0 : 2);
    }
}

TEST_F(ExchangeTest, WhatIsCopiedPastesBackToTheSameGameAndPosition) {
    // The fixture's first game.
    ASSERT_TRUE(controller().load_pgn(kFixture));  // comments, variations, symbols
    window->copy_game_action->trigger();
    const QString copied = QApplication::clipboard()->text();
    // Exactly what Save PGN writes.
    ASSERT_TRUE(controller().save_pgn(scratch("saved.pgn")));
    // The copied text is byte for byte what Save PGN writes.
    EXPECT_EQ(copied.toUtf8(), read_all(scratch("saved.pgn")));
    ASSERT_TRUE(controller().load_pgn(kFixture));
    // Pasting the copy and copying again gives the same text, so nothing is lost on the way back.
    paste(copied);
    window->copy_game_action->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), copied);

    // Goes to ply 3. The position copied must be the one shown there, not the end of the game.
    window->navigate_to_ply(3);
    const std::string shown = fen();
    window->copy_position_action->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), shown);
    controller().load_opening_line({"d2d4"});
    // Pasting the FEN back over another line restores that position.
    paste(QApplication::clipboard()->text());
    EXPECT_EQ(fen(), shown);

    // A record played or set up on the board copies as Save PGN writes it too.
    controller().load_opening_line({"e2e4", "c7c5", "g1f3"});
    window->copy_game_action->trigger();
    ASSERT_TRUE(controller().save_pgn(scratch("record.pgn")));
    EXPECT_EQ(QApplication::clipboard()->text().toUtf8(), read_all(scratch("record.pgn")));
    paste(QApplication::clipboard()->text());
    ASSERT_EQ(controller().move_history().size(), 3);
    EXPECT_EQ(controller().move_history()[2].san, "Nf3");
}

TEST_F(ExchangeTest, TheKeysCopyAndPasteButATextBoxKeepsItsOwnCopy) {
    show_active(*window);
    controller().load_opening_line({"e2e4", "e7e5"});
    // Counts copy-game triggers, to tell a game copy apart from a copy of selected text.
    QSignalSpy games(window->copy_game_action, &QAction::triggered);
    QTest::keySequence(window.get(), QKeySequence("Ctrl+C"));
    EXPECT_EQ(games.count(), 1);
    EXPECT_TRUE(QApplication::clipboard()->text().contains("1. e4 e5"));
    // Ctrl+Shift+C copies the current position as FEN.
    QTest::keySequence(window.get(), QKeySequence("Ctrl+Shift+C"));
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), fen());
    QApplication::clipboard()->setText("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    QTest::keySequence(window.get(), QKeySequence("Ctrl+V"));
    EXPECT_EQ(fen(), "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");

    // Text selected in the engine output: Ctrl+C copies it, not the game.
    window->engine_info_box->setPlainText("info depth 12 score cp 35 pv e2e4 e7e5");
    window->engine_info_box->setFocus();
    // With text selected in the engine box, Ctrl+C stays with the text box and the game is not
    // copied.
    window->engine_info_box->selectAll();
    QTest::keySequence(window->engine_info_box, QKeySequence("Ctrl+C"));
    EXPECT_EQ(QApplication::clipboard()->text(), "info depth 12 score cp 35 pv e2e4 e7e5");
    EXPECT_EQ(games.count(), 1);
    // Without a selection there the game is copied.
    QTextCursor cursor = window->engine_info_box->textCursor();
    cursor.clearSelection();
    window->engine_info_box->setTextCursor(cursor);
    QTest::keySequence(window->engine_info_box, QKeySequence("Ctrl+C"));
    // Without a selection there, the same keys reach the window and the game is copied.
    EXPECT_EQ(games.count(), 2);
}

TEST_F(ExchangeTest, TheBoardsMenuOpensBesideTheSquaresAndFromTheKeyboard) {
    // A size large enough to leave room beside the squares, where (1, 1) lies.
    window->resize(1100, 760);
    show_active(*window);
    BoardWidget* board = window->board_widget;
    QSignalSpy asked(board, &BoardWidget::menu_requested);
    // Each menu the board asks for runs; it is closed as soon as it is shown.
    QStringList shown;
    // Every 20 ms the timer reads the entries of any open popup menu and closes it, so a menu
    // never blocks the test.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions()) shown << a->text();
            menu->close();
        }
    });
    closer.start(20);
    const QPoint on_square = board->square_rect(chess::parse_square("e4").value()).center();
    QContextMenuEvent square(QContextMenuEvent::Mouse, on_square, board->mapToGlobal(on_square));
    QApplication::sendEvent(board, &square);
    // A right-click on a square asks for no menu.
    EXPECT_EQ(asked.count(), 0);  // a right-click on a square marks it
    QContextMenuEvent beside(QContextMenuEvent::Mouse, QPoint(1, 1), board->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(board, &beside);
    EXPECT_EQ(asked.count(), 1);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(board, &key);
    // A keyboard context event asks for the menu regardless of position.
    EXPECT_EQ(asked.count(), 2);

    const QStringList entries{"Paste game or FEN", "Copy game (PGN)", "Copy position (FEN)"};
    // Two menus opened, each with the same three entries.
    EXPECT_EQ(shown, entries + entries);
}

TEST_F(ExchangeTest, ADroppedFileOpensAndADroppedTextPastes) {
    // Sends the enter and drop events to the window. Processing events lets queued work finish.
    // The return value is whether the enter event was accepted.
    const auto drop = [&](QMimeData& data) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QDropEvent dropped(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &dropped);
        QCoreApplication::processEvents();
        return enter.isAccepted();
    };
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(kFixture)});
    // The drop carries both a file URL and text. The file is opened and the text is ignored.
    file.setText("a file manager's text beside the file");
    // Zero-based 2, the third game of the fixture.
    picked = 2;
    EXPECT_TRUE(drop(file));
    EXPECT_EQ(controller()._pgn_path(), kFixture);
    EXPECT_EQ(controller().pgn_game_index(), 2);
    // An opened file goes onto the recent files list.
    EXPECT_EQ(recent_files::list(), QStringList{kFixture});

    QMimeData text;
    text.setText(kTaggedGame);
    EXPECT_TRUE(drop(text));
    // Dropped text is pasted: the game has no file.
    EXPECT_TRUE(controller()._pgn_path().isEmpty());
    EXPECT_EQ(controller().pgn_game()->headers.value("White", ""), "Kasparov, Garry");

    QMimeData nothing;
    nothing.setText("no game here, only words");
    drop(nothing);
    EXPECT_EQ(prompts.last_box(), "Drop|The dropped text holds no game and no FEN position; nothing was changed.");
    // A drop with no game shows a box and leaves the loaded game in place.
    EXPECT_EQ(controller().pgn_game()->headers.value("White", ""), "Kasparov, Garry");

    QMimeData image;
    image.setImageData(QColor(Qt::red));
    // An image offers neither a URL nor text, so the enter event is refused.
    EXPECT_FALSE(drop(image));
}

TEST_F(ExchangeTest, NothingComesInWhileAGameIsPlayed) {
    // A fake engine whose single scripted line names it Scripted.
    FakeEngineDir engine("name Scripted\n");
    if (!engine.available()) GTEST_SKIP() << "the fake engine was not built";
    controller().set_engine_path(engine.path());
    controller().new_game(NewGameSettings{});
    // Waits until the game has actually started before pasting.
    ASSERT_TRUE(wait_until([&] { return controller().game_active(); }));
    paste(kTaggedGame);
    EXPECT_EQ(prompts.last_box(), "Paste|A game is already in progress. Use NEW first.");
    paste("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    // A FEN paste during play is also ignored: the board stays at the start position.
    EXPECT_EQ(fen(), chess::Board().fen());
    EXPECT_FALSE(controller().has_game_tree());
    controller().stop_game();
}

TEST_F(ExchangeTest, RecentFilesOutliveTheWindowAndAFileThatWentIsNamedAndDropped) {
    // Opening a, then b, then saving into saved.pgn lists them newest first: saved, b, a.
    const QString a = write("a.pgn", kTaggedGame), b = write("sub/b.pgn", kTaggedGame);
    for (const QString& path : {a, b}) {
        prompts.file_answers = QStringList{path};
        window->on_open_pgn();
    }
    prompts.file_answers = QStringList{scratch("saved.pgn")};
    window->on_save_pgn();
    ASSERT_TRUE(QFileInfo::exists(scratch("saved.pgn")));

    open_window();  // the next start
    const auto entries = [&] {
        QStringList files;
        for (QAction* action : window->recent_menu->actions())
            if (action->data().isValid()) files << action->data().toString();
        return files;
    };
    ASSERT_EQ(entries(), (QStringList{scratch("saved.pgn"), b, a}));
    // The first entry shows "&1", the file name, a dash, and the folder in native separators.
    EXPECT_EQ(window->recent_menu->actions().first()->text(),
              QString::fromUtf8("&1 saved.pgn  \u2014  ") + QDir::toNativeSeparators(dirs.root()));

    ASSERT_TRUE(QFile::remove(b));
    // Entry 1 is b, which is gone. It shows a box and is taken off the list.
    window->recent_menu->actions()[1]->trigger();
    EXPECT_EQ(prompts.last_box(),
              "Open PGN|The file " + QDir::toNativeSeparators(b) + " is no longer there; it was taken off the recent files.");
    EXPECT_EQ(entries(), (QStringList{scratch("saved.pgn"), a}));
    // Entry 1 is now a. Opening it moves it to the front.
    window->recent_menu->actions()[1]->trigger();
    EXPECT_EQ(controller()._pgn_path(), a);
    EXPECT_EQ(entries(), (QStringList{a, scratch("saved.pgn")}));
    open_window();
    // The reordered list survives another restart.
    EXPECT_EQ(entries(), (QStringList{a, scratch("saved.pgn")}));
}

TEST_F(ExchangeTest, FileDialogsStartWhereTheUserLastWasAfterARestart) {
    const QString games = QDir(dirs.root()).filePath("games"), engines = QDir(dirs.root()).filePath("engines");
    const QString opened = write("games/club.pgn", kTaggedGame);
    QDir().mkpath(engines);
    // Answers are used in order: the first goes to Open PGN and the second to Select Engine.
    prompts.file_answers = QStringList{opened, QDir(engines).filePath("myengine")};
    window->on_open_pgn();
    window->actions["select_engine"]->trigger();

    open_window();  // the next start
    prompts.shown.clear();
    window->on_open_pgn();                                            // cancelled
    window->actions["Browse PGN file (read-only)..."]->trigger();    // cancelled
    window->actions["Import PGN to current..."]->trigger();          // cancelled
    window->actions["select_engine"]->trigger();                     // cancelled
    // An analyse dialog built with the same prompts, so its Browse... goes through the recorded
    // file chooser.
    analysis::AnalyzeDialog analyze(QString(), nullptr, QString(), std::nullopt, std::nullopt, &prompts);
    analyze.pgn_radio->setChecked(true);
    analyze.pgn_browse->click();  // Analyze's Browse...
    QStringList folders;
    for (const auto& shown : prompts.shown) folders << shown.kind + " " + shown.title + " " + shown.folder;
    // Each chooser records its kind, title and starting folder. All PGN choosers start in the
    // games folder, and the engine chooser starts in the engines folder.
    EXPECT_EQ(folders.join("\n").toStdString(), QStringList({"open Open PGN File " + games, "open Browse PGN " + games,
                                                             "open Import PGN to database " + games,
                                                             "open Select Engine Executable " + engines,
                                                             "open Choose PGN " + games})
                                                    .join("\n")
                                                    .toStdString());

    // Save proposes the name of the file the game came from; a played game's name from
    // its tags lands in the PGN folder.
    prompts.shown.clear();
    ASSERT_TRUE(controller().load_pgn(opened));
    window->on_save_pgn();
    // A game loaded from a file proposes that file's own path.
    EXPECT_EQ(prompts.shown.last().text, opened);
    controller().load_opening_line({"e2e4"});
    window->on_save_pgn();
    // A line played on the board gets the name "Human-Engine-" plus the current year, in the games
    // folder.
    EXPECT_EQ(prompts.shown.last().text, QDir(games).filePath(QStringLiteral("Human-Engine-%1.pgn")
                                                                   .arg(QDate::currentDate().year())));
}
