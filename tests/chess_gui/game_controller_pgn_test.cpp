// PGN files and the game tree: index, load, navigation, saves and round trips.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <optional>
#include <random>
#include <unistd.h>

#include "chess_gui/dialogs/pgn_game_picker.h"
#include "chess_gui/pgn_index_model.h"
#include "chess_gui/pgn_navigator.h"
#include "chess_gui/uci_engine.h"
#include "chesslib/pgn.h"
#include "common/file_size_limit.h"
#include "common/pgn_extract.h"
#include "controller_harness.h"
#include "fake_engine_dir.h"

namespace {

const QString kThreeGames = QStringLiteral(MAROVANT_FIXTURES "/three_games.pgn");

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A scratch file with exactly these bytes.
QString scratch_file(const ControllerHarness& h, const char* name, const QByteArray& bytes) {
    const QString path = h.root.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
}

chess::Move uci(const chess::Board& b, const char* text) { return *b.parse_uci(text); }

// A flat record of `moves` whose first entry carries the evaluation "(+0.35/12)",
// as a game played on from a loaded file keeps it (no engine: the game cannot
// start, the record stays and the tree is gone).
void record_with_first_eval(ControllerHarness& h, const QStringList& moves) {
    chess::Board board;
    for (const QString& m : moves) board.push(*board.parse_uci(m.toStdString()));
    chess::Game game = chess::Game::from_board(board);
    game.next()->comment = "(+0.35/12)";
    ASSERT_TRUE(h.controller->load_pgn(
        scratch_file(h, "evals.pgn", QByteArray::fromStdString(chess::pgn::write(game)))));
    h.controller->play_from_here(NewGameSettings{});
    ASSERT_FALSE(h.controller->game_active());
    ASSERT_FALSE(h.controller->has_game_tree());
}

TEST(PgnIndex, EntriesPointAtEachGamesFirstTag) {
    ControllerHarness h;
    const QList<PgnIndexEntry> entries = h.controller->scan_pgn_games(kThreeGames);
    ASSERT_EQ(entries.size(), 3);
    const QByteArray bytes = read_all(kThreeGames);
    // The index offset must land exactly on the seven bytes "[Event " of each game's first tag, so
    // reading from an entry's offset starts at that game's tag section.
    for (const PgnIndexEntry& e : entries) EXPECT_TRUE(bytes.mid(e.offset, 7) == "[Event ") << e.offset;
    EXPECT_EQ(entries[0].white, "Anna");
    EXPECT_EQ(entries[0].eco, "C20");
    EXPECT_EQ(entries[0].date, "2024.03.01");
    // Index fields keep tag values as written: "?" stays "?", and the second game shows an empty
    // ECO.
    EXPECT_EQ(entries[1].black, "?");
    EXPECT_EQ(entries[1].eco, "");
    EXPECT_EQ(entries[2].result, "1/2-1/2");
    QString error;
    // The error out-parameter gets a message when the file cannot be read, and the list comes back
    // empty.
    EXPECT_TRUE(h.controller->scan_pgn_games(h.root.filePath("missing.pgn"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(PgnLoad, GamesByIndexWithHeadersAndStatuses) {
    ControllerHarness h;
    GameController& c = *h.controller;
    // Index 7 is past the three games, so the load takes index 2, the last one, rather than
    // failing.
    ASSERT_TRUE(c.load_pgn(kThreeGames, 7));  // clamped to the last game
    EXPECT_EQ(c.pgn_game_count(), 3);
    EXPECT_EQ(c.pgn_game_index(), 2);
    EXPECT_TRUE(h.said("Loaded game 3/3: Dora vs Emil"));
    // The header joins the players, the result and the "Game N of M" counter with " | ".
    EXPECT_EQ(c._pgn_game_header(), "Dora vs Emil | 1/2-1/2 | Game 3 of 3");
    // A game from a set-up position: the board and the tree's cursor both stand at its main
    // line's end, so stepping back shows the move before it.
    EXPECT_EQ(c.move_history().size(), 3);
    // Black to move in the FEN is the position after the main line's final move.
    EXPECT_EQ(c.board().fen(), "8/3k4/8/8/4P3/8/3K4/8 b - - 2 2");
    EXPECT_EQ(c.current_node(), c.pgn_game()->end());
    ASSERT_TRUE(c.step_node(-1));
    EXPECT_EQ(c.board().fen(), c.pgn_game()->end()->parent()->board().fen());
    ASSERT_TRUE(c.step_node(1));
    EXPECT_EQ(c.board().fen(), "8/3k4/8/8/4P3/8/3K4/8 b - - 2 2");
    EXPECT_TRUE(c.has_game_tree());
    // At the last game there is no next one, so the call returns false.
    EXPECT_FALSE(c.next_pgn_game());
    ASSERT_TRUE(c.prev_pgn_game());
    EXPECT_EQ(c._pgn_game_header(), "Carl vs ? | Club Night | Game 2 of 3");  // no "????.??.??", no "*"
    // Game indices are zero-based: 0 is "Game 1 of 3".
    ASSERT_TRUE(c.load_pgn_game(0));
    EXPECT_FALSE(c.prev_pgn_game());
    // With every tag known, the header's order is players, event, date, result, counter.
    EXPECT_EQ(c._pgn_game_header(), "Anna vs Bert | Club Night | 2024.03.01 | 1-0 | Game 1 of 3");
}

TEST(PgnLoad, EvaluationsAreSplitFromComments) {
    ControllerHarness h;
    GameController& c = *h.controller;
    ASSERT_TRUE(c.load_pgn(kThreeGames));
    // The first game's main line holds five moves; the checks below look at individual moves'
    // annotations.
    ASSERT_EQ(c.move_history().size(), 5);
    // A leading "(+0.35/12)" in a move's comment is moved into eval, and the rest of the text
    // stays as the comment.
    EXPECT_EQ(c.move_history()[0].eval, "(+0.35/12)");
    EXPECT_EQ(c.move_history()[0].comment, "strong");
    // The NAG on the third move comes through as a NagSet holding 1.
    EXPECT_EQ(c.move_history()[2].nags, (NagSet{1}));
    // A comment that holds nothing but an evaluation leaves the comment empty.
    EXPECT_EQ(c.move_history()[3].eval, "(-1.20/8)");
    EXPECT_EQ(c.move_history()[3].comment, "");
    EXPECT_EQ(c.move_history()[4].eval, "");
    // "(+1/8)" is not taken as an evaluation: it stays in the comment and eval is empty.
    EXPECT_EQ(c.move_history()[4].comment, "(+1/8)");
}

TEST(PgnLoad, FilesWithoutReadableGames) {
    ControllerHarness h;
    GameController& c = *h.controller;
    // Blank lines and a "%" line hold no game, so the load fails and reports that no games were
    // found.
    EXPECT_FALSE(c.load_pgn(scratch_file(h, "empty.pgn", "\n\n% nothing here\n")));
    EXPECT_TRUE(h.said("No games found in that PGN file."));
    // Bytes that are no PGN hold no game, however many words they make. (A "*" among them would
    // be an empty game of its own, as PGN has it, so the noise holds none.)
    QByteArray noise(300 * 1024, '\0');
    // A fixed seed makes the noise the same on every run, so a failure can be reproduced.
    std::mt19937 rng(18);
    // Each 32-bit draw is cut down to its low byte, so all 256 byte values can appear.
    for (char& byte : noise) byte = static_cast<char>(rng());
    noise.replace('*', '+');
    // Clearing the statuses makes the next check see only what this load reported.
    h.statuses.clear();
    EXPECT_FALSE(c.load_pgn(scratch_file(h, "noise.pgn", noise)));
    // Exactly one status is expected, so the noise must not also produce a per-game error report.
    EXPECT_EQ(h.statuses, QStringList{"No games found in that PGN file."});
    EXPECT_EQ(c.pgn_game_count(), 0);
    EXPECT_FALSE(c.load_pgn(h.root.filePath("missing.pgn")));
    // After the failed loads there is no game list, so even index 0 cannot be loaded.
    EXPECT_FALSE(c.load_pgn_game(0));
}

// Games read with errors and a sound one: the first error (its start), whether the
// position can be played on, and the moves read.
struct FlawedGame {
    // The PGN text of one game, used on its own or joined with the others into one file.
    const char* pgn;
    // An expected prefix of the reported error; an empty string means the game must load cleanly.
    const char* error;
    // Whether play_refusal is empty, i.e. whether the loaded position may be played on.
    bool playable;
    // How many moves end up in move_history after the load.
    int moves;
};
// Case 1: reading stops at the illegal Qxh7 and keeps the five moves e4 e5 Nf3 Nc6 Bc4, so 4.
// Bxf7+ is never read. Case 2: the FEN has two white kings; the game is refused for play, yet Kc2
// is still read. Case 3: an unknown piece letter makes the FEN tag invalid; no moves are read, but
// the game stays playable. Case 4 is clean.
const FlawedGame kFlawedGames[] = {
    {"[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Qxh7 4. Bxf7+ *\n",
     "3... Qxh7: illegal move", true, 5},
    {"[White \"A\"]\n[Black \"B\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/3KK3 w - - 0 1\"]\n\n1. Kc2 *\n",
     "FEN: too many kings", false, 1},
    {"[White \"A\"]\n[Black \"B\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/3XK3 w - - 0 1\"]\n\n1. Kf2 *\n",
     "invalid FEN tag", true, 0},
    {"[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 *\n", "", true, 2},
};

TEST(PgnLoad, AGameReadWithErrorsNamesTheFirstAndABrokenStartCannotBePlayed) {
    for (const auto& k : kFlawedGames) {
        SCOPED_TRACE(k.pgn);
        ControllerHarness h;
        GameController& c = *h.controller;
        // A game read with errors still counts as loaded; the errors are reported, not refused.
        ASSERT_TRUE(c.load_pgn(scratch_file(h, "errors.pgn", k.pgn)));
        EXPECT_EQ(c.move_history().size(), k.moves);
        ASSERT_FALSE(h.statuses.isEmpty());
        // A non-empty C string selects the cases that expect an error.
        if (*k.error) {
            EXPECT_TRUE(c.pgn_game_error().startsWith(k.error)) << c.pgn_game_error().toStdString();
            // The last status ends with an em dash and the full error text.
            EXPECT_TRUE(h.statuses.last().endsWith(" \u2014 " + c.pgn_game_error()));
        } else {
            EXPECT_TRUE(c.pgn_game_error().isEmpty());
            // A file holding a single game gets a status without the "Game N of M" counter.
            EXPECT_EQ(h.statuses.last(), "Loaded: A vs B");
        }
        // `!optional` is true when there is no refusal, which matches playable.
        EXPECT_EQ(!c.play_refusal(), k.playable);
        if (k.playable) continue;
        // The refusal text is exactly the error that made the start impossible.
        EXPECT_EQ(*c.play_refusal(), k.error);
        chess::GameNode* shown = c.current_node();
        // The child count is taken before the move so the check below can tell that nothing was
        // added.
        const std::size_t continuations = shown->variations().size();
        // d1c2 is the Kc2 move from the two-king position; it has to be ignored, not added to the
        // tree.
        h.user_move("d1c2");  // no variation grows from an impossible position
        EXPECT_EQ(c.current_node(), shown);
        EXPECT_EQ(shown->variations().size(), continuations);
    }
}

// The picker's rows name what is known to be wrong with their games: the start
// from the index, the rest once the game has been read.
TEST(PgnLoad, ThePickersRowsNameTheKnownErrorsOfTheirGames) {
    ControllerHarness h;
    GameController& c = *h.controller;
    QByteArray file;
    // Each game is followed by one extra newline, so the four games of kFlawedGames sit in one
    // file in the same order.
    for (const auto& k : kFlawedGames) file += QByteArray(k.pgn) + "\n";
    const QString path = scratch_file(h, "flawed.pgn", file);
    // A fresh picker is built for each call, and the tooltip of every column in the row is
    // collected. After duplicates are removed, a one-entry list means every column carries the
    // same tooltip.
    auto tooltips = [](const QList<PgnIndexEntry>& games, int row) {
        PgnGamePicker picker(games);
        QStringList tips;
        for (int column = 0; column < picker.filtered->columnCount(); ++column)
            tips << picker.filtered->index(row, column).data(Qt::ToolTipRole).toString();
        tips.removeDuplicates();
        return tips;
    };
    const QList<PgnIndexEntry> indexed = c.scan_pgn_games(path);
    ASSERT_EQ(indexed.size(), 4);
    EXPECT_EQ(tooltips(indexed, 0), QStringList{""});  // its moves are not read yet
    // A FEN error is found from the tags alone, so the index already knows it before any moves are
    // read.
    EXPECT_EQ(tooltips(indexed, 1), QStringList{"FEN: too many kings"});
    ASSERT_EQ(tooltips(indexed, 2).size(), 1);
    // Only the start of the invalid-FEN message is fixed; the text after it is not checked.
    EXPECT_TRUE(tooltips(indexed, 2)[0].startsWith("invalid FEN tag")) << tooltips(indexed, 2)[0].toStdString();

    // Loading game 0 reads its moves, and the illegal move is recorded in that game's entry in
    // _pgn_games.
    ASSERT_TRUE(c.load_pgn(path, 0));
    EXPECT_EQ(tooltips(c._pgn_games(), 0), QStringList{"3... Qxh7: illegal move"});
    // Moving to another game must not erase what was learned about game 0.
    ASSERT_TRUE(c.load_pgn_game(3));
    EXPECT_EQ(tooltips(c._pgn_games(), 3), QStringList{""});
    EXPECT_EQ(tooltips(c._pgn_games(), 0), QStringList{"3... Qxh7: illegal move"});  // still known
    // Loading games does not disturb the tag fields of the entries, so each row keeps White "A".
    for (int row = 0; row < 4; ++row) EXPECT_EQ(c._pgn_games()[row].white, "A");
}

TEST(PgnLoad, UndecodableBytesAreReplaced) {
    ControllerHarness h;
    GameController& c = *h.controller;
    ASSERT_TRUE(c.load_pgn(
        scratch_file(h, "latin1.pgn", "[White \"J\xf6rg\"]\n[Black \"Z\xfcrich\"]\n\n1. e4 {sch\xf6n} e5 *\n")));
    // The single undecodable byte becomes one U+FFFD, and the letters around it are kept.
    EXPECT_EQ(c._pgn_games()[0].white, QString("J") + QChar(0xFFFD) + "rg");
    // Both moves are still read despite the bad bytes in the comment between them.
    EXPECT_EQ(c.move_history().size(), 2);
    EXPECT_TRUE(c.move_history()[0].comment.contains(QChar(0xFFFD)));
}

TEST(GameTree, NavigationAndAnalysisVariations) {
    ControllerHarness h;
    GameController& c = *h.controller;
    ASSERT_TRUE(c.load_pgn(kThreeGames));
    chess::GameNode* root = c.pgn_game().get();
    // The root is the position before any move, so it has no main-line ply.
    EXPECT_EQ(c.mainline_ply_of_node(root), std::nullopt);
    EXPECT_EQ(c.mainline_ply_of_node(root->next()), 1);
    // Plies below zero clamp to the root, and plies past the end clamp to end().
    EXPECT_EQ(c.mainline_node_at_ply(-3), root);
    EXPECT_EQ(c.mainline_node_at_ply(99), root->end());
    chess::GameNode* e5 = c.mainline_node_at_ply(2);
    ASSERT_EQ(e5->variations().size(), 1u);  // the node after e5 is Nf3
    // variations()[0] is the main line's 1... e5, so [1] is the alternative 1... c5.
    chess::GameNode* c5 = root->next()->variations()[1].get();
    // Nodes off the main line have no main-line ply.
    EXPECT_EQ(c.mainline_ply_of_node(c5), std::nullopt);

    // Steps inside a variation stay in it.
    ASSERT_TRUE(c.goto_node(c5));
    ASSERT_TRUE(c.step_node(1));
    EXPECT_EQ(c.current_node()->san(), "Nf3");
    ASSERT_TRUE(c.step_node(1));
    EXPECT_EQ(c.current_node()->san(), "d6");
    // d6 ends the variation, so a further step forward fails and the cursor stays on d6.
    EXPECT_FALSE(c.step_node(1));
    ASSERT_TRUE(c.step_node(-1));
    ASSERT_TRUE(c.step_node(-1));
    EXPECT_EQ(c.current_node(), c5);
    // Stepping back also restores the board to the node's own position.
    EXPECT_EQ(c.board().fen(), c5->board().fen());

    // An existing continuation is entered, a new move becomes the last variation.
    ASSERT_TRUE(c.goto_node(root));
    // e2e4 matches the existing main-line move, so the cursor enters that node and no child is
    // added.
    ASSERT_TRUE(c.add_analysis_variation(uci(c.board(), "e2e4")));
    EXPECT_EQ(root->variations().size(), 1u);
    EXPECT_EQ(c.current_node(), root->next());
    ASSERT_TRUE(c.goto_node(root));
    // d2d4 is new, so it is appended after the main line as variation index 1, and the cursor
    // moves onto it.
    ASSERT_TRUE(c.add_analysis_variation(uci(c.board(), "d2d4")));
    ASSERT_EQ(root->variations().size(), 2u);
    EXPECT_EQ(c.current_node(), root->variations()[1].get());
    // Move(0, 63) is not legal in the start position, so nothing is added.
    EXPECT_FALSE(c.add_analysis_variation(chess::Move(0, 63)));
    EXPECT_EQ(c.move_history().size(), 5);  // the played record is not touched
}

TEST(GameTree, SaveThenLoadKeepsTheWholeTree) {
    ControllerHarness h;
    GameController& c = *h.controller;
    ASSERT_TRUE(c.load_pgn(kThreeGames));
    ASSERT_TRUE(c.goto_node(c.pgn_game().get()));
    ASSERT_TRUE(c.add_analysis_variation(uci(c.board(), "c2c4")));
    // The text is written before saving and includes the new 1. c4 variation.
    const std::string before = chess::pgn::write(*c.pgn_game());
    const QString out = h.root.filePath("round.pgn");
    ASSERT_TRUE(c.save_pgn(out));
    ASSERT_TRUE(c.load_pgn(out));
    // Comparing the writer's output from both trees checks the structure, comments and NAGs
    // together, not just the moves.
    EXPECT_EQ(chess::pgn::write(*c.pgn_game()), before);
    // The round trip must keep the file's own variation, NAG and opening comment as well as the
    // added one.
    EXPECT_NE(before.find("( 2. c3 d5 )"), std::string::npos);
    EXPECT_NE(before.find("$1"), std::string::npos);
    EXPECT_NE(before.find("( 1. c4 )"), std::string::npos);
    EXPECT_NE(before.find("{ Opening comment }"), std::string::npos);
}

// The read errors belong to the game as read: moves the user adds to its tree leave the text
// its reading skipped missing, so a save still asks; a game played on from it is a new record
// that no reading made.
TEST(GameTree, ASaveOfAGameTheReadingCutShortAsksWhileTheTreeStands) {
    ControllerHarness h;
    GameController& c = *h.controller;
    ASSERT_TRUE(c.load_pgn(scratch_file(h, "cut.pgn", "[Event \"Cut\"]\n\n1. d4 d5 2. Kd3 Nf6 3. c4 *\n")));
    // Reading stops at the illegal 2. Kd3, so only d4 d5 remain and 2... Nf6 3. c4 are dropped.
    ASSERT_EQ(c.move_history().size(), 2);
    // A save of a game cut short by its reading needs a question, so the dropped text is not lost
    // without notice.
    const std::optional<QString> question = c.save_pgn_question();
    ASSERT_TRUE(question);
    // The question quotes the first error between curly quotation marks.
    EXPECT_TRUE(question->contains(QString::fromUtf8("\u201C2. Kd3: illegal move\u201D"))) << question->toStdString();

    // The board stands after d5, so c2c4 grows a new continuation at the end of the main line.
    ASSERT_TRUE(c.add_analysis_variation(uci(c.board(), "c2c4")));
    EXPECT_EQ(c.save_pgn_question(), question) << "an edited tree still lacks what was skipped";

    c.play_from_here(NewGameSettings{});  // no engine: the record stays, the tree is gone
    ASSERT_FALSE(c.has_game_tree());
    // The new record came from no reading, so no question is asked.
    EXPECT_EQ(c.save_pgn_question(), std::nullopt);
    ASSERT_TRUE(c.save_pgn(h.root.filePath("record.pgn")));
    // The saved record is d4 d5 c4: the path to the shown node, including the added move.
    EXPECT_EQ(chess::pgn::read_game(read_all(h.root.filePath("record.pgn")).toStdString())->mainline_moves().size(),
              3u);
}

TEST(RecordSave, ResultAndCommentsComeFromThePlayedRecord) {
    struct Case {
        QStringList moves;
        const char* result;
    };
    // Eight knight moves bring the start position back twice, for three occurrences in all, so the
    // record is drawn. f3 e5 g4 Qh4 is mate for Black. A single e4 is unfinished and gets "*".
    const Case cases[] = {
        {{"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"}, "1/2-1/2"},
        {{"f2f3", "e7e5", "g2g4", "d8h4"}, "0-1"},
        {{"e2e4"}, "*"},
    };
    for (const auto& k : cases) {
        ControllerHarness h;
        GameController& c = *h.controller;
        record_with_first_eval(h, k.moves);
        ASSERT_EQ(c.move_history().size(), k.moves.size());
        EXPECT_EQ(c.move_history()[0].eval, "(+0.35/12)");
        // Index 1 is the first move; it receives the comment "strong" and the NAG 3.
        c.set_annotation(1, QString("strong"), NagSet{3});
        const QString out = h.root.filePath("record.pgn");
        ASSERT_TRUE(c.save_pgn(out));
        const auto game = chess::pgn::read_game(read_all(out).toStdString());
        ASSERT_TRUE(game);
        // The Result tag comes from the record's own end, per case.
        EXPECT_EQ(game->headers.value("Result"), k.result);
        // A saved record gets default Event, White and Black tags.
        EXPECT_EQ(game->headers.value("Event"), "Chess GUI Game");
        EXPECT_EQ(game->headers.value("White"), "Human");
        EXPECT_EQ(game->headers.value("Black"), "Engine");
        // On save the evaluation and the user's comment are joined by one space.
        EXPECT_EQ(game->next()->comment, "(+0.35/12) strong");
        EXPECT_EQ(game->next()->nags, (std::set<int>{3}));
        EXPECT_EQ(game->mainline_moves().size(), static_cast<size_t>(k.moves.size()));
    }
}

TEST(RecordSave, AGameEndedByResignationOrFlagFallKeepsItsResultAndAPgnDate) {
    // The fake engine is given a name and a line of moves; the test expects it to open with e4 and
    // answer e5 with Nf3.
    FakeEngineDir dir("name Fake\nline e2e4 e7e5 g1f3 b8c6\n");
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    struct Case {
        const char* how;
        std::function<void(GameController&)> end;
        const char* result;
    };
    const Case cases[] = {
        {"user resigns", [](GameController& c) { c.resign(chess::Color::White); }, "1-0"},
        {"user's flag falls", [](GameController& c) { c.test_tick_clock(c.black_time_ms() + 1); }, "1-0"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.how);
        ControllerHarness h;
        GameController& c = *h.controller;
        ASSERT_TRUE(h.start_game(dir.path(), chess::Color::Black, DEFAULT_ELO_LEVEL, 60000, 50));
        // Waits until the engine has made its first move as White.
        ASSERT_TRUE(wait_until([&] { return c.move_history().size() == 1; }));
        h.user_move("e7e5");
        // e5 and the engine's reply make three plies before the game is ended.
        ASSERT_TRUE(wait_until([&] { return c.move_history().size() == 3; }));
        k.end(c);
        ASSERT_FALSE(c.game_active());
        EXPECT_EQ(c.game_result(), k.result);
        const QString out = h.root.filePath("ended.pgn");
        ASSERT_TRUE(c.save_pgn(out));
        const auto game = chess::pgn::read_game(read_all(out).toStdString());
        ASSERT_TRUE(game);
        EXPECT_EQ(game->headers.value("Result"), k.result);
        // The Date tag must be a full year.month.day with no "?" placeholders.
        EXPECT_TRUE(QRegularExpression("^\\d{4}\\.\\d{2}\\.\\d{2}$")
                        .match(QString::fromStdString(game->headers.value("Date")))
                        .hasMatch())
            << game->headers.value("Date");
        const QByteArray extracted = test_tools::pgn_extract(out);
        if (extracted.isEmpty()) continue;  // pgn-extract (Debian package) not installed
        EXPECT_TRUE(extracted.contains(QByteArray("[Result \"") + k.result + "\"]")) << extracted.constData();
        EXPECT_TRUE(extracted.contains("[Date \"" + QByteArray::fromStdString(game->headers.value("Date")) + "\"]"));
        // The movetext must end in the same result as the tag.
        EXPECT_TRUE(extracted.contains(QByteArray("1. e4 e5 2. Nf3 ") + k.result)) << extracted.constData();
    }
}

TEST(RecordSave, ARecordFromASetUpPositionKeepsItsStart) {
    ControllerHarness h;
    GameController& c = *h.controller;
    const QString fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    // set_analysis_position checks the position, unlike set_up_position below.
    EXPECT_FALSE(c.set_analysis_position("8/8/8/8/8/8/8/8 w - - 0 1"));  // no kings
    ASSERT_TRUE(c.set_analysis_position(fen));
    // An analysis position has a fixed header rather than player names.
    EXPECT_EQ(c._pgn_game_header(), "Analysis position");
    c.play_analysis_line(c.board(), {"e2e4", "e8d7"});
    ASSERT_EQ(c.move_history().size(), 2);
    // Ply 0 is the set-up position, not the standard start.
    c.navigate_to_ply(0);
    EXPECT_EQ(c.board().fen(), fen.toStdString());
    c.navigate_to_ply(2);
    const QString out = h.root.filePath("setup.pgn");
    ASSERT_TRUE(c.save_pgn(out));
    ASSERT_TRUE(c.load_pgn(out));
    // The saved file keeps the start in its FEN tag, so the reload begins there.
    EXPECT_EQ(c.pgn_game()->headers.value("FEN"), fen.toStdString());
    EXPECT_EQ(c.move_history().size(), 2);
    // The reload replays the moves from the FEN, so the second move is read as Kd7.
    EXPECT_EQ(c.move_history()[1].san, "Kd7");
}

TEST(SetUpPosition, ReplacesTheBoardAndStartsTheRecordAfresh) {
    ControllerHarness h;
    GameController& c = *h.controller;
    ASSERT_TRUE(c.load_pgn(kThreeGames));
    QStringList announced;
    // The connections record the signals and their order, so the checks can tell whether the
    // failed call emitted anything.
    QObject::connect(&c, &GameController::board_updated, [&] { announced << "board"; });
    QObject::connect(&c, &GameController::opening_updated,
                     [&](const QString&, const QString&) { announced << "opening"; });
    const std::string before = c.board().fen();
    // Text that is no FEN is rejected without touching the board, the tree or the signals.
    EXPECT_FALSE(c.set_up_position("not a position"));
    EXPECT_EQ(c.board().fen(), before);
    EXPECT_TRUE(c.has_game_tree());
    EXPECT_TRUE(announced.isEmpty());

    const QString fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    ASSERT_TRUE(c.set_up_position(fen));
    EXPECT_EQ(c.board().fen(), fen.toStdString());
    EXPECT_TRUE(c.move_history().isEmpty());
    // The loaded file's game tree is dropped, leaving no pgn_game.
    EXPECT_EQ(c.pgn_game(), nullptr);
    // One board update is followed by one opening update.
    EXPECT_EQ(announced, (QStringList{"board", "opening"}));
    // The record grows from the set-up position and goes back to it.
    c.play_analysis_line(c.board(), {"e2e4"});
    ASSERT_EQ(c.move_history().size(), 1);
    // Going back to ply 0 returns to the set-up position, not the standard start.
    c.navigate_to_ply(0);
    EXPECT_EQ(c.board().fen(), fen.toStdString());

    // One against the rules is taken as the user asked.
    ASSERT_TRUE(c.set_up_position("8/8/8/8/8/8/8/8 w - - 0 1"));
    // The no-kings position refused by set_analysis_position is accepted here.
    EXPECT_EQ(c.board().fen(), "8/8/8/8/8/8/8/8 w - - 0 1");
    EXPECT_TRUE(c.move_history().isEmpty());
}

TEST(RecordSave, AFailedSaveReportsItsError) {
    ControllerHarness h;
    GameController& c = *h.controller;
    // A one-move record gives the save something to write.
    c.load_opening_line({"e2e4"});
    QString error;
    // The missing folders make the open fail; the call returns false and fills the error.
    EXPECT_FALSE(c.save_pgn(h.root.filePath("no/such/folder/x.pgn"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(OpeningLine, StopsAtTheFirstUnplayableMove) {
    ControllerHarness h;
    GameController& c = *h.controller;
    // Loading a file first lets the next checks show that the opening line replaces its tree and
    // header.
    c.load_pgn(kThreeGames);
    // e1e3 is illegal after e4 e5, so the line stops there and the two moves before it are played
    // and counted.
    EXPECT_EQ(c.load_opening_line({"e2e4", "e7e5", "e1e3", "g1f3"}, "Open Game"), 2);
    // The given name becomes the header.
    EXPECT_EQ(c._pgn_game_header(), "Open Game");
    EXPECT_EQ(c.pgn_game(), nullptr);
    // "junk" does not parse as a move, so only e2e4 is played.
    EXPECT_EQ(c.load_opening_line({"e2e4", "junk"}), 1);
}

TEST(PlayFromHere, KeepsThePathToTheShownNodeAndGivesTheEngineTheFen) {
    FakeEngineDir dir("name Fake\n");
    if (!dir.available()) GTEST_SKIP() << "fake engine not built";
    ControllerHarness h;
    GameController& c = *h.controller;
    c.set_engine_path(dir.path());
    ASSERT_TRUE(c.load_pgn(kThreeGames));
    // variations()[1] of the first move's node is the 1... c5 alternative.
    chess::GameNode* c5 = c.pgn_game()->next()->variations()[1].get();
    ASSERT_TRUE(c.goto_node(c5->next()));  // 1. e4 c5 2. Nf3, inside a variation
    const std::string fen = c.board().fen();
    NewGameSettings settings = game_settings(chess::Color::Black, DEFAULT_ELO_LEVEL, 0, 0, 50);
    // Zero hash and thread values test that such settings are left out of what is sent.
    settings.hash_mb = settings.threads = 0;
    c.play_from_here(settings);
    // The record is e4 c5 Nf3, the path from the root to the shown node.
    ASSERT_EQ(c.move_history().size(), 3);
    EXPECT_EQ(c.move_history()[1].san, "c5");
    EXPECT_EQ(c.move_history()[0].eval, "(+0.35/12)");  // annotations of the same moves stay
    EXPECT_TRUE(c.game_active());
    // The engine gets the shown position as a FEN rather than as a move list from the start.
    EXPECT_EQ(c._position_string(), QString::fromStdString("fen " + fen));
    // The status is awaited because the engine handshake completes asynchronously.
    ASSERT_TRUE(wait_until([&] { return h.said("Game started!"); }));
    // Hash and threads of 0 are not sent.
    EXPECT_FALSE(dir.received().join('\n').contains("Hash"));
}

}  // namespace

// --- Saving onto a file of games ---------------------------------------------------------

namespace save_onto {

// Twelve games with what files hold between games: prose, runs of blank lines, a comment
// after a result, a game without tags and one without a result.
QByteArray twelve_games() {
    // Game k takes moves[k % 4], so game 4, the one the tests edit, plays "1. e4 e5 2. Nf3 Nc6
    // 1-0".
    const char* moves[] = {"1. e4 e5 2. Nf3 Nc6 1-0", "1. d4 d5 2. c4 e6 0-1", "1. c4 e5 2. Nc3 Nf6 1/2-1/2",
                           "1. Nf3 d5 2. g3 c5 *"};
    // The file opens with three bytes ahead of the first tag, so game 1's offset is not 0 and
    // those bytes must survive every save.
    QByteArray out = "\xEF\xBB\xBF";
    for (int k = 1; k <= 12; ++k) {
        // Game 9 gets no tags, which makes it a game without tags.
        if (k != 9) out += QStringLiteral("[Event \"G%1\"]\n[White \"W%1\"]\n[Black \"B%1\"]\n\n").arg(k).toUtf8();
        out += moves[k % 4];
        // Game 11 uses moves[3]; chopping two bytes removes its " *", leaving no result.
        if (k == 11) out.chop(2);  // no result
        // Multiples of 3 get a comment after the result and then prose. Games with k % 3 == 1 get
        // one blank line, the rest two. Game 12 ends on the prose block, so the file ends in a
        // blank line.
        out += k % 3 == 0   ? " {after the result}\n\n\nA line of prose between games.\n\n"
               : k % 3 == 1 ? "\n\n"
                            : "\n\n\n";
    }
    return out;
}

// The file's bytes outside game `k`'s span: before it and after it.
struct Around {
    QByteArray before, after;
};
// Game k's span is its offset plus the length game_bytes returns from there. index.at throws if k
// is past the last game.
Around around(const QByteArray& file, int k) {
    const std::string text = file.toStdString();
    const auto index = chess::pgn::scan(text);
    const std::string bytes = PgnNavigator::game_bytes(text, index.at(k).offset);
    const int begin = static_cast<int>(index[k].offset);
    return {file.left(begin), file.mid(begin + static_cast<int>(bytes.size()))};
}

// Game 4 opened and given a comment on its first move, as a user edits it.
void open_and_edit_game_4(ControllerHarness& h, const QString& path) {
    GameController& c = *h.controller;
    // Index 3 is the fourth game, whose Event tag is "G4".
    ASSERT_TRUE(c.load_pgn(path, 3));
    ASSERT_EQ(c.pgn_game_count(), 12);
    // The comment is set straight on the tree node, so the game differs from the file without
    // going through the controller.
    c.pgn_game()->next()->comment = "edited";
}

}  // namespace save_onto

TEST(SaveOnto, EachChoiceKeepsWhatItPromisesByteForByte) {
    using namespace save_onto;
    struct Case {
        PgnSaveMode mode;
        int games_after, index_after;
    };
    const Case cases[] = {
        {PgnSaveMode::ReplaceGame, 12, 3}, {PgnSaveMode::AddGame, 13, 12}, {PgnSaveMode::WholeFile, 1, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.mode));
        ControllerHarness h;
        GameController& c = *h.controller;
        const QByteArray before = twelve_games();
        const QString path = scratch_file(h, "twelve.pgn", before);
        open_and_edit_game_4(h, path);
        // Before saving, the target must report text in the file, its 12 games, that the game came
        // from this file, and where the game now sits.
        const PgnSaveTarget target = c.pgn_save_target(path);
        EXPECT_TRUE(target.holds_text);
        EXPECT_EQ(target.games, 12);
        EXPECT_TRUE(target.read_from_it);
        EXPECT_EQ(target.this_game, 3);

        QString error;
        ASSERT_TRUE(c.save_pgn(path, &error, k.mode)) << error.toStdString();
        const QByteArray after = read_all(path);
        const auto index = chess::pgn::scan(after.toStdString());
        ASSERT_EQ(static_cast<int>(index.size()), k.games_after);
        if (k.mode == PgnSaveMode::ReplaceGame) {
            // For a replace, every byte outside game 4's span has to stay exactly as it was.
            const Around was = around(before, 3), is = around(after, 3);
            EXPECT_EQ(is.before, was.before);
            EXPECT_EQ(is.after, was.after);
        } else if (k.mode == PgnSaveMode::AddGame) {
            // For an add, the old bytes are a prefix of the new file and the game starts right
            // after them.
            EXPECT_EQ(after.left(before.size()), before);
            EXPECT_EQ(after.mid(before.size(), 1), "[") << "the file ended in a blank line already";
        } else {
            // A whole-file save holds nothing but the writer's text of the game.
            EXPECT_EQ(after.toStdString(), chess::pgn::write(*c.pgn_game()));
        }
        chess::pgn::Reader reader{after.toStdString()};
        // The game is read back at its new offset to prove the edit landed in the right place.
        reader.seek(index[k.index_after].offset);
        const auto saved = reader.read_game();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->headers.value("Event"), "G4");
        EXPECT_EQ(saved->next()->comment, "edited");

        // The window's "Game N of M" and the game's link follow the file as it now is.
        EXPECT_EQ(c.pgn_game_index(), k.index_after);
        EXPECT_EQ(c.pgn_game_count(), k.games_after);
        const QString counted = QStringLiteral("Game %1 of %2").arg(k.index_after + 1).arg(k.games_after);
        // With only one game left, as after a whole-file save, the header has no counter.
        EXPECT_EQ(c._pgn_game_header().contains(counted), k.games_after > 1)
            << c._pgn_game_header().toStdString();
        EXPECT_EQ(c.pgn_save_target(path).this_game, k.index_after) << "a second save finds the game again";
        // Reloading from disk shows that the edit really is in the file.
        ASSERT_TRUE(c.load_pgn_game(k.index_after));
        EXPECT_EQ(c.pgn_game()->next()->comment, "edited");
    }
}

TEST(SaveOnto, AFileChangedSinceTheGameWasReadIsNeverEditedInTheWrongPlace) {
    using namespace save_onto;
    ControllerHarness h;
    GameController& c = *h.controller;
    const QString path = scratch_file(h, "twelve.pgn", twelve_games());
    open_and_edit_game_4(h, path);

    // Another program put a game before it: game 4 is now game 5, found and replaced there.
    const QByteArray moved = "[Event \"New\"]\n\n1. a3 *\n\n" + twelve_games();
    scratch_file(h, "twelve.pgn", moved);
    // The game is found by what it holds, not by its old index.
    EXPECT_EQ(c.pgn_save_target(path).this_game, 4);
    ASSERT_TRUE(c.save_pgn(path, nullptr, PgnSaveMode::ReplaceGame));
    const QByteArray after = read_all(path);
    // The shifted file is the reference: only the game's span may differ.
    EXPECT_EQ(around(after, 4).before, around(moved, 4).before);
    EXPECT_EQ(around(after, 4).after, around(moved, 4).after);
    EXPECT_EQ(c.pgn_game_index(), 4);
    EXPECT_EQ(c.pgn_game_count(), 13);

    // Then it changed the game itself: nothing is found to replace, and nothing is written.
    QByteArray changed = after;
    // Changing a tag of the game itself leaves nothing that matches what was read.
    changed.replace("[Event \"G4\"]", "[Event \"G4, corrected\"]");
    scratch_file(h, "twelve.pgn", changed);
    const PgnSaveTarget target = c.pgn_save_target(path);
    EXPECT_TRUE(target.read_from_it);
    // The file is still the one the game came from, but no game in it can be replaced.
    EXPECT_EQ(target.this_game, std::nullopt);
    QString error;
    EXPECT_FALSE(c.save_pgn(path, &error, PgnSaveMode::ReplaceGame));
    EXPECT_TRUE(error.contains("changed")) << error.toStdString();
    // The refused save leaves every byte of the file as it was.
    EXPECT_EQ(read_all(path), changed);
    // Another file of the same bytes is not the one the game was read from.
    const QString copy = scratch_file(h, "copy.pgn", after);
    // A copy with the same bytes does not count, because the link is to the path the game was read
    // from.
    EXPECT_FALSE(c.pgn_save_target(copy).read_from_it);
    EXPECT_EQ(c.pgn_save_target(copy).this_game, std::nullopt);
}

// A file whose lines end in CR LF gets the game with CR LF line ends, every other byte kept.
TEST(SaveOnto, TheGameTakesTheFilesLineEnds) {
    using namespace save_onto;
    for (const PgnSaveMode mode : {PgnSaveMode::ReplaceGame, PgnSaveMode::AddGame}) {
        ControllerHarness h;
        GameController& c = *h.controller;
        QByteArray before = twelve_games();
        // Every LF becomes CR LF, including the ones inside the prose and comment trailers.
        before.replace("\n", "\r\n");
        const QString path = scratch_file(h, "twelve.pgn", before);
        open_and_edit_game_4(h, path);
        ASSERT_TRUE(c.save_pgn(path, nullptr, mode));
        const QByteArray after = read_all(path);
        // The edited game sits at index 3 after a replace and at index 12 after an add.
        const int k = mode == PgnSaveMode::ReplaceGame ? 3 : 12;
        const auto index = chess::pgn::scan(after.toStdString());
        ASSERT_EQ(index.size(), mode == PgnSaveMode::ReplaceGame ? 12u : 13u);
        const QByteArray game =
            QByteArray::fromStdString(PgnNavigator::game_bytes(after.toStdString(), index[k].offset));
        EXPECT_TRUE(game.contains("edited"));
        // Equal counts mean each LF in the saved game is preceded by a CR.
        EXPECT_EQ(game.count("\n"), game.count("\r\n")) << game.constData();
        if (mode == PgnSaveMode::ReplaceGame) {
            EXPECT_EQ(around(after, 3).before, around(before, 3).before);
            EXPECT_EQ(around(after, 3).after, around(before, 3).after);
        } else {
            EXPECT_EQ(after.left(before.size()), before);
        }
    }
}

TEST(SaveOnto, APlayedGameSavedTwiceIsReplacedTheSecondTime) {
    using namespace save_onto;
    ControllerHarness h;
    GameController& c = *h.controller;
    const QString path = scratch_file(h, "twelve.pgn", twelve_games());
    // A played record is not read from the twelve-game file, so at first the file is not its
    // source.
    record_with_first_eval(h, {"e2e4", "e7e5"});
    EXPECT_FALSE(c.pgn_save_target(path).read_from_it);
    ASSERT_TRUE(c.save_pgn(path, nullptr, PgnSaveMode::AddGame));
    // After an add, the record is linked to the file as its 13th game.
    EXPECT_EQ(c.pgn_game_index(), 12);
    EXPECT_EQ(c.pgn_game_count(), 13);
    EXPECT_EQ(c.pgn_save_target(path).this_game, 12);
    // Index 2 is Black's e5; a std::nullopt NAG argument leaves the NAGs as they are.
    c.set_annotation(2, QStringLiteral("later"), std::nullopt);
    ASSERT_TRUE(c.save_pgn(path, nullptr, PgnSaveMode::ReplaceGame));
    const auto games = chess::pgn::read_games(read_all(path).toStdString());
    ASSERT_EQ(games.size(), 13u);
    // The replace wrote over the added game instead of adding a 14th.
    EXPECT_EQ(games[12].next()->next()->comment, "later");

    // A new game is no game of the file.
    c.load_opening_line({"d2d4"});
    // A new opening line drops the link, so there is no game in the file to replace.
    EXPECT_EQ(c.pgn_save_target(path).this_game, std::nullopt);
    EXPECT_FALSE(c.save_pgn(path, nullptr, PgnSaveMode::ReplaceGame));
}

// Writes that fail as a full disk makes them fail (root may write into any folder, but not
// past the file-size limit); a folder without write permission where the tests do not run as root.
TEST(SaveOnto, AFailedWriteLeavesTheOldFileWhole) {
    using namespace save_onto;
    struct Case {
        const char* what;
        std::function<bool(const QString& folder)> break_writes;
        std::function<void(const QString& folder)> mend;
    };
    // The limit lives outside the cases so the two lambdas can share it: emplace sets it, held
    // reports whether it took hold, and reset lifts it.
    std::optional<test_tools::FileSizeLimit> limit;
    const Case cases[] = {
        {"the disk is full", [&](const QString&) { return limit.emplace(64).held(); },
         [&](const QString&) { limit.reset(); }},
        {"the folder is read-only",
         [](const QString& folder) {
             // Returning false lets a run as root skip this case, since root can still write into
             // the folder.
             return geteuid() != 0 && QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         },
         [](const QString& folder) {
             // Owner write is restored, so the folder can be written again.
             QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
         }},
    };
    for (const Case& k : cases)
        for (const PgnSaveMode mode : {PgnSaveMode::ReplaceGame, PgnSaveMode::AddGame, PgnSaveMode::WholeFile}) {
            SCOPED_TRACE(k.what);
            ControllerHarness h;
            GameController& c = *h.controller;
            const QString folder = h.root.filePath("games");
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString path = folder + "/twelve.pgn";
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(twelve_games());
            file.close();
            open_and_edit_game_4(h, path);
            // When writes cannot be broken, the folder is mended and that mode is skipped.
            if (!k.break_writes(folder)) {
                k.mend(folder);
                continue;  // root writes into a read-only folder
            }
            QString error;
            const bool saved = c.save_pgn(path, &error, mode);
            // Mending right after the save means the checks and the next iteration run with writes
            // working again.
            k.mend(folder);
            EXPECT_FALSE(saved);
            EXPECT_FALSE(error.isEmpty());
            // The failed save leaves every old byte in place.
            EXPECT_EQ(read_all(path), twelve_games());
            // Only the original file remains, so nothing the save created is left in the folder.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"twelve.pgn"}) << "no file left beside it";
            // A failed save also leaves the game's index and count in the file as they were.
            EXPECT_EQ(c.pgn_game_index(), 3);
            EXPECT_EQ(c.pgn_game_count(), 12);
        }
}

// The question names what the file holds and what each answer keeps, for any count of games.
TEST(SaveOnto, TheQuestionFitsWhatTheFileHolds) {
    struct Case {
        const char* what;
        PgnSaveTarget target;
        QStringList buttons;
        QString default_button;
        QStringList said;
    };
    // The other PgnSaveTarget fields keep their defaults; prose only says that the file holds
    // text.
    PgnSaveTarget prose;
    prose.holds_text = true;
    PgnSaveTarget one = prose;
    one.games = 1;
    one.read_from_it = true;
    one.this_game = 0;
    // A read error on its own changes the choices and the default button offered.
    PgnSaveTarget unreadable = prose;
    unreadable.error = "Permission denied";
    const Case cases[] = {
        {"text without games", prose, {"Add at the end", "Replace whole file", "Cancel"}, "Add at the end",
         {"holds text but no game that can be read", "keeps its text and gets this game as game 1",
          "the text in it now is lost"}},
        {"this game alone", one, {"Replace game 1", "Add at the end", "Replace whole file", "Cancel"}, "Add at the end",
         {"holds 1 game. This game is game 1 of them.", "the file holds no other", "the 1 game in it now is lost"}},
        {"a file that cannot be read", unreadable, {"Replace whole file", "Cancel"}, "Cancel",
         {"could not be read (Permission denied)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file name is passed as shown; only the target shapes the buttons and text.
        const pgn_texts::SaveOntoQuestion q = pgn_texts::save_onto_question("games.pgn", c.target);
        QStringList buttons;
        for (const auto& choice : q.choices) buttons << choice.button;
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(q.default_button, c.default_button);
        // Each expected phrase only needs to appear somewhere in the question text.
        for (const QString& words : c.said) EXPECT_TRUE(q.text.contains(words)) << q.text.toStdString();
    }
}

// Games from a text (pasted or dropped) read as a file's do, but have no file until a save
// puts the game shown into one: no file holds it to be replaced in.
TEST(PgnText, GamesOfATextLoadByIndexWithoutAFile) {
    ControllerHarness h;
    GameController& c = *h.controller;
    const QByteArray games = read_all(kThreeGames);
    // Index 1 selects the second game of the pasted text, just as with a file.
    ASSERT_TRUE(c.load_pgn_text(QString::fromUtf8(games), 1));
    // A text has no path, so there is no file to replace a game in.
    EXPECT_TRUE(c._pgn_path().isEmpty());
    EXPECT_EQ(c.pgn_game_count(), 3);
    EXPECT_EQ(c._pgn_game_header(), "Carl vs ? | Club Night | Game 2 of 3");
    ASSERT_TRUE(c.next_pgn_game());
    EXPECT_EQ(c.board().fen(), "8/3k4/8/8/4P3/8/3K4/8 b - - 2 2");
    // A file with the same bytes counts its games but is not where this game came from.
    const PgnSaveTarget same_games = c.pgn_save_target(scratch_file(h, "same.pgn", games));
    EXPECT_EQ(same_games.games, 3);
    EXPECT_FALSE(same_games.read_from_it);
    EXPECT_FALSE(same_games.this_game);

    const QString saved = h.root.filePath("saved.pgn");
    ASSERT_TRUE(c.save_pgn(saved));
    // The save writes exactly pgn_text(), the game shown, and none of the other two games.
    EXPECT_EQ(read_all(saved), QByteArray::fromStdString(c.pgn_text()));
    // After the save, the saved file becomes the game's file, holding this one game.
    EXPECT_EQ(c._pgn_path(), saved);
    EXPECT_EQ(c.pgn_game_count(), 1);

    // Text without a game fails and keeps the game, path and counts that were open.
    EXPECT_FALSE(c.load_pgn_text("nothing but words here"));
    EXPECT_TRUE(h.said("No games found in that text."));
    EXPECT_EQ(c._pgn_path(), saved);  // what was open stays
}
